// paytool iso decode --telm as a support engineer runs it on a logged answer: field names, the
// tagged elements of fields 48 and 63, and never a key cryptogram in the output.
#include <vector>

#include "telm_test_support.h"
#include "tool_run.h"

using namespace telmtest;

namespace {

using paytest::paytool;
using paytest::ToolRun;

const std::string kNewMacKey = bytes("0123456789ABCDEF0123456789ABCDEF");
const std::string kNewPinKey = bytes("89ABCDEF0123456789ABCDEF01234567");

TEST(TelmPaytool, DecodeListsFieldNamesAndTaggedElementsWithoutKeys) {
  std::string mck = hex(underMaster(kNewMacKey));
  std::string pnk = hex(underMaster(kNewPinKey));
  std::string frame = answer({{0, "0810"},
                              {37, "309876543210"},
                              {39, "00"},
                              {48, "08MCN9220A2F211MPN02112345678"},
                              {63, "32MCK" + mck + "32PNK" + pnk}},
                             kMacKey);

  ToolRun plain = paytool({"iso", "decode", "--frame", "--telm", hex(frame)});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string& out = plain.out;
  EXPECT_NE(out.find("\"0\":{\"name\":\"MTI\",\"value\":\"0810\"}"), std::string::npos) << out;
  EXPECT_NE(out.find("\"39\":{\"name\":\"response code\",\"value\":\"00\"}"), std::string::npos);
  EXPECT_NE(out.find("\"elements\":[{\"tag\":\"MCN\",\"length\":8,\"value\":\"9220A2F2\","
                     "\"text\":\"ب د\"},{\"tag\":\"MPN\",\"length\":11,\"value\":\"02112345678\"}]"),
            std::string::npos)
      << out;
  // Without the master key only the cryptogram's own check value is shown.
  EXPECT_NE(out.find("{\"tag\":\"MCK\",\"length\":32,\"cryptogramKcv\":\"" +
                     hex(kcvOf(underMaster(kNewMacKey))) + "\"}"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(mck), std::string::npos);
  EXPECT_EQ(out.find(pnk), std::string::npos);

  // With it, the check values the terminal's key ticket shows.
  ToolRun withMaster =
      paytool({"iso", "decode", "--frame", "--telm", "--master", hex(kMaster), hex(frame)});
  ASSERT_EQ(withMaster.status, 0) << withMaster.err;
  EXPECT_NE(withMaster.out.find("{\"tag\":\"MCK\",\"length\":32,\"kcv\":\"" +
                                hex(kcvOf(kNewMacKey)) + "\"},{\"tag\":\"PNK\",\"length\":32,"
                                "\"kcv\":\"" + hex(kcvOf(kNewPinKey)) + "\"}"),
            std::string::npos)
      << withMaster.out;
  EXPECT_EQ(withMaster.out.find(mck), std::string::npos);

  // The plain decode is unchanged by the dialect view.
  ToolRun raw = paytool({"iso", "decode", "--frame", hex(frame)});
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_NE(raw.out.find("\"0\":\"0810\""), std::string::npos) << raw.out;

  // A voucher answer: the dialect view reads the codec's rows, so the PIN cryptogram and the card
  // number show as the trace shows them.
  std::string epc = hex(encrypt(kDataKey, "8642097531864209"));
  std::string voucher = answer({{0, "0210"}, {2, "6037991234567890"}, {39, "00"},
                                {48, "08ESC5551234232EPC" + epc + "05ERAHello"}});
  ToolRun decoded = paytool({"iso", "decode", "--frame", "--telm", hex(voucher)});
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.out.find(epc), std::string::npos) << decoded.out;
  EXPECT_NE(decoded.out.find("\"2\":{\"name\":\"PAN\",\"value\":\"603799***7890\"}"), std::string::npos)
      << decoded.out;
  EXPECT_NE(decoded.out.find("\"value\":\"08ESC5551234232EPC****05ERAHello\""), std::string::npos)
      << decoded.out;
  EXPECT_NE(decoded.out.find("{\"tag\":\"EPC\",\"length\":32,\"value\":\"****\"}"), std::string::npos)
      << decoded.out;

  EXPECT_EQ(paytool({"iso", "decode", "--telm", "--master", "XYZ", hex(frame)}).status, 2);
  EXPECT_EQ(paytool({"iso", "decode", "--telm", "--master"}).status, 2);
}

}  // namespace
