// A message the codec refuses leaves one trace line saying which field and why, and never the
// value itself (it may be a card number).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "iso_test_util.h"
#include "terminal_root.h"

namespace {
using namespace isotest;

std::string traceText() {
  std::ifstream in(paytest::rootPath("trace.log"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(IsoCodec, RefusalsAreTracedWithoutTheirValues) {
  paytest::terminalRoot();
  IsoMessage msg;
  EXPECT_EQ(unpack("0210" + bytes({0, 0, 0, 0, 0, 0x80, 0, 0}) + "1234", *msg), ISO_FAIL);

  const std::string pan = "60379912345678901234";  // one digit above field 2's maximum
  ASSERT_EQ(set(*msg, {{0, "0200"}, {2, pan}}), ISO_OK);
  int result = -1;
  pack(*msg, &result);
  EXPECT_EQ(result, ISO_FAIL);

  std::string trace = traceText();
  EXPECT_NE(trace.find("[Akt] iso_unpack.cpp:isoMsgUnpackEx:"), std::string::npos) << trace;
  EXPECT_NE(trace.find("field 41: length of 8 runs past the input (4 bytes left)"),
            std::string::npos) << trace;
  EXPECT_NE(trace.find("field 2: value of 20 exceeds the field's 19"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("6037991234"), std::string::npos) << trace;
}
}  // namespace
