// Answers matched to their requests: each case is a real frame of the dialect with one thing
// wrong, which must be refused before any parser could read it as an approval.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/telm.h"
#include "iso8583/iso8583.h"
#include "transaction/answer_check.h"

namespace {

using Fields = std::map<int, std::string>;

std::string frameOf(const Fields& fields) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMsg m;
  isoMsgInit(nullptr, 0, &m);
  for (const auto& [field, value] : fields) isoMsgSetString(field, value.c_str(), &m);
  unsigned char packed[1024];
  std::uint32_t length = 0;
  EXPECT_EQ(isoMsgPack(&defs, &m, packed, sizeof packed, &length), ISO_OK);
  isoMsgFree(&m);
  unsigned char frame[1100];
  int n = telmWriteFrame(packed, length, frame, sizeof frame);
  return std::string(reinterpret_cast<char*>(frame), static_cast<size_t>(n));
}

AnswerFault check(const Fields& request, const Fields& answer) {
  std::string r = frameOf(request), a = frameOf(answer);
  return checkAnswer(reinterpret_cast<const unsigned char*>(r.data()), static_cast<int>(r.size()),
                     reinterpret_cast<const unsigned char*>(a.data()), static_cast<int>(a.size()));
}

const Fields kPurchase = {{0, "0200"}, {3, "000000"}, {4, "000000120000"}, {11, "000042"}, {41, "12345678"},
                          {64, "00000000"}};
Fields answerWith(std::initializer_list<std::pair<const int, std::string>> changes, int without = -1) {
  Fields a = {{0, "0210"}, {3, "000000"}, {11, "000042"}, {37, "123456789012"}, {39, "00"}, {41, "12345678"},
              {64, "00000000"}};
  for (const auto& c : changes) a[c.first] = c.second;
  if (without >= 0) a.erase(without);
  return a;
}

TEST(AnswerCheck, OneFaultPerCase) {
  const struct {
    const char* name;
    Fields answer;
    AnswerFault fault;
  } cases[] = {
      {"approval", answerWith({}), ANSWER_USABLE},
      {"decline", answerWith({{39, "51"}}), ANSWER_USABLE},
      {"no field 39 (the parser's -2500)", answerWith({}, 39), ANSWER_USABLE},
      {"no field 11 or 41", answerWith({}, 11), ANSWER_USABLE},
      {"whole private data", answerWith({{48, "17PAVG3QMR20220629100207ERAabcdefg"}}), ANSWER_USABLE},
      {"the request echoed", answerWith({{0, "0200"}}), ANSWER_WRONG_MTI},
      {"a reversal answer", answerWith({{0, "0410"}}), ANSWER_WRONG_MTI},
      {"another STAN (a late answer)", answerWith({{11, "000041"}}), ANSWER_OTHER_STAN},
      {"another terminal", answerWith({{41, "87654321"}}), ANSWER_OTHER_TERMINAL},
      {"code read as 0 by its digits", answerWith({{39, "0A"}}), ANSWER_BAD_RESPONSE_CODE},
      {"code without digits", answerWith({{39, "XX"}}), ANSWER_BAD_RESPONSE_CODE},
      {"element running past the end", answerWith({{48, "17PAVG3QMR2022"}}), ANSWER_BAD_PRIVATE_DATA},
      {"length that is no number", answerWith({{48, "xxPAVabc"}}), ANSWER_BAD_PRIVATE_DATA},
      {"bytes after the last element", answerWith({{48, "03PAVabc9"}}), ANSWER_BAD_PRIVATE_DATA},
  };
  for (const auto& c : cases) EXPECT_EQ(check(kPurchase, c.answer), c.fault) << c.name;
}

TEST(AnswerCheck, EveryRequestTypeHasItsAnswerType) {
  const struct {
    const char* request;
    const char* answer;
  } pairs[] = {{"0200", "0210"}, {"0220", "0230"}, {"0400", "0410"}, {"0800", "0810"}};
  for (const auto& p : pairs) {
    Fields request = kPurchase;
    request[0] = p.request;
    EXPECT_EQ(check(request, answerWith({{0, p.answer}})), ANSWER_USABLE) << p.request;
    EXPECT_EQ(check(request, answerWith({{0, p.request}})), ANSWER_WRONG_MTI) << p.request;
  }
}

TEST(AnswerCheck, UnreadableFrames) {
  std::string r = frameOf(kPurchase);
  const std::string answers[] = {"", "12", "00x5abcd", "9999" + std::string(20, '0')};
  for (const auto& a : answers)
    EXPECT_EQ(checkAnswer(reinterpret_cast<const unsigned char*>(r.data()), static_cast<int>(r.size()),
                          reinterpret_cast<const unsigned char*>(a.data()), static_cast<int>(a.size())),
              ANSWER_BAD_FRAME)
        << a;
}

}  // namespace
