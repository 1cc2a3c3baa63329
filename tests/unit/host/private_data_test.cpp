// Private data of host messages: the tagged-element format, the request builders, the answer
// extractors and the host's code page.
#include <gtest/gtest.h>

#include <sdk.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/private_data.h"
#include "bytes.h"
#include "ped/crypto.h"
#include "security/pinpad.h"
#include "terminal_root.h"

namespace crypto = termsdk::crypto;

namespace {

const char kVersion[] = "G3QMR202206291002";

using paytest::bytes;
using paytest::hex;
using paytest::u8;

std::string unpacked(const std::string& text) {
  TaggedElement elements[MAX_TAGGED_ELEMENTS];
  int count = unpackTaggedElements(text.c_str(), elements);
  std::string out;
  for (int i = 0; i < count; ++i)
    out += std::string(i ? " " : "") + elements[i].tag + "=" + elements[i].value + "/" +
           std::to_string(elements[i].length);
  return out;
}

std::string converted(const std::string& hex, size_t room = 512) {
  std::string out(room, '\x7F');
  out[0] = '\0';
  convertHostText(hex.c_str(), static_cast<int>(hex.size()), out.data(), room);
  return out.c_str();
}

}  // namespace

TEST(TaggedElements, Unpacking) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"", ""},
      {"03MPN021", "MPN=021/3"},
      {"03MPN02104SH01234", "MPN=021/3 SH0=1234/4"},
      {"03MPN02100ABC", "MPN=021/3"},         // a zero length ends the field
      {"03MPN0210", "MPN=021/3"},             // a lone digit at the end
      {"05MPN021", ""},                       // the value runs past the end of the text
      {"03MPN02199ADD12", "MPN=021/3"},       // a later element that runs past ends the field
      {"03MP", ""},                           // not even a whole tag
      {" 3MPN021", ""},                       // the length must be two digits
      {"-3MPN021", ""},
      {"3AMPN021", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(unpacked(c.text), c.want) << '"' << c.text << '"';

  std::string many;
  for (int i = 0; i < 25; ++i) many += "01ABC" + std::to_string(i % 10);
  TaggedElement elements[MAX_TAGGED_ELEMENTS + 1];
  std::memset(&elements[MAX_TAGGED_ELEMENTS], 0x55, sizeof elements[0]);
  EXPECT_EQ(unpackTaggedElements(many.c_str(), elements), MAX_TAGGED_ELEMENTS);
  EXPECT_EQ(elements[MAX_TAGGED_ELEMENTS].length, 0x55555555) << "wrote past 20 elements";
}

// A field is whole when unpacking reads all of it; the answer check refuses any other, so no parser
// ever acts on part of a field.
TEST(TaggedElements, WholeFieldsAreThoseUnpackingReadsToTheirEnd) {
  auto elements = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "01ABC" + std::to_string(i % 10);
    return text;
  };
  const struct {
    const char* name;
    std::string text;
    bool whole;
  } cases[] = {
      {"empty", "", true},
      {"one element", "03MPN021", true},
      {"two elements", "03MPN02104SH01234", true},
      {"a zero length after an element", "03MPN02100", false},
      {"a zero length before more text", "03MPN02100ABC", false},
      {"a zero length first", "00PAV", false},
      {"a value running past the end", "05MPN021", false},
      {"a byte after the last element", "03PAVabc9", false},
      {"a length that is not two digits", " 3MPN021", false},
      {"a NUL inside a value", std::string("03MPN0\0" "1", 8), false},
      {"as many elements as are read", elements(MAX_TAGGED_ELEMENTS), true},
      {"one element more than are read", elements(MAX_TAGGED_ELEMENTS + 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wholeTaggedElements(c.text.data(), c.text.size()), c.whole) << c.name;
    if (!c.whole || c.text.empty()) continue;
    // Whole fields give up every element they carry.
    TaggedElement read[MAX_TAGGED_ELEMENTS];
    int count = unpackTaggedElements(c.text.c_str(), read);
    size_t covered = 0;
    for (int i = 0; i < count; ++i) covered += 5 + static_cast<size_t>(read[i].length);
    EXPECT_EQ(covered, c.text.size()) << c.name;
  }
}

TEST(TaggedElements, PackingRoundTripsAndRefusesWhatCannotTravel) {
  TaggedElement in[2] = {};
  std::strcpy(in[0].tag, "MPN");
  std::strcpy(in[0].value, "021");
  std::strcpy(in[1].tag, "SH0");
  std::strcpy(in[1].value, std::string(99, '7').c_str());
  char text[256] = "";
  ASSERT_EQ(packTaggedElements(in, 2, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), "03MPN02199SH0" + std::string(99, '7'));
  EXPECT_EQ(unpacked(text), "MPN=021/3 SH0=" + std::string(99, '7') + "/99");

  std::strcpy(in[1].value, std::string(100, '7').c_str());  // a length of three digits
  char refused[256] = "";
  EXPECT_EQ(packTaggedElements(in, 2, refused, sizeof refused), -1);
  EXPECT_STREQ(refused, "03MPN021");

  char small[8] = "";
  EXPECT_EQ(packTaggedElements(in, 1, small, sizeof small), -1);  // needs 9 bytes with its NUL
  EXPECT_STREQ(small, "");
}

TEST(RequestBuilders, FieldTexts) {
  char buffer[256];
  auto build = [&](auto&& builder) {
    buffer[0] = '\0';
    EXPECT_EQ(builder(), 0);
    return std::string(buffer);
  };
  const std::string pav = "17PAV" + std::string(kVersion);
  EXPECT_EQ(build([&] { return setVersionBit48(kVersion, buffer, sizeof buffer); }), pav);
  EXPECT_EQ(build([&] { return setVoucherBit48("9912", kVersion, buffer, sizeof buffer); }),
            "04EOC991217PAVG3QMR202206291002");
  EXPECT_EQ(build([&] {
              return setTopupBit48("9937", "09121234567", kVersion, buffer, sizeof buffer);
            }),
            "04EOC993711TPN09121234567" + pav);
  EXPECT_EQ(build([&] {
              return setBillBit48("1234567890123", "12345", kVersion, buffer, sizeof buffer);
            }),
            "13BID123456789012305BPI12345" + pav);
  EXPECT_EQ(build([&] {
              return setReverseBit48("230101", "093015", "000123", kVersion, buffer,
                                     sizeof buffer);
            }),
            "12OTD23010109301506OTS000123" + pav);
  EXPECT_EQ(build([&] {
              return setApproveBit48("230101", "093015", "000123", "309876543210", kVersion,
                                     buffer, sizeof buffer);
            }),
            "14OTD2023010109301506OTS00012312OTR309876543210" + pav);
}

TEST(RequestBuilders, AppendAndNeverOverrun) {
  char buffer[40] = "03MPN021";
  ASSERT_EQ(setVersionBit48(kVersion, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "03MPN02117PAVG3QMR202206291002");
  // Another 22 characters do not fit in 40 bytes: nothing of them is written.
  EXPECT_EQ(setVersionBit48(kVersion, buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "03MPN02117PAVG3QMR202206291002");
}

TEST(HostText, CodePage) {
  struct Case {
    const char* hex;
    const char* want;
  } cases[] = {
      {"9220A2F2", "ب د"},          // 0xF2 is in no row
      {"4142", ""},                 // Latin letters add nothing
      {"FF20", "  "},
      {"F1F2F3", "لل"},
      {"92A", "ب"},                 // an odd last character is no byte
      {"ZZ92", "ب"},                // nor is a pair that is not hex
      {"9a9B", "جج"},
  };
  for (const auto& c : cases) EXPECT_EQ(converted(c.hex), c.want) << c.hex;

  // Every byte of the code page, in order.
  std::string all;
  for (int b = 0; b < 256; ++b) all += hex(reinterpret_cast<const uint8_t*>(&b), 1);
  EXPECT_EQ(converted(all),
            " ۰۱۲۳۴۵۶۷۸۹،~؟آئءااببپپتتثثججچچححخخدذرزژسسششصصضضطظععععغغغغففققککگگللممننوهههییی ");
}

TEST(HostText, CutOnACharacterBoundary) {
  // Room for one two-byte letter and a half: only the whole letter is kept.
  EXPECT_EQ(converted("9292", 4), "ب");
  char tiny[1] = {'x'};
  convertHostText("92", 2, tiny, sizeof tiny);
  EXPECT_EQ(tiny[0], '\0');
}

TEST(Answers, BillTextAndLogonKeys) {
  char text[64] = "";
  extractBillBit48("04BON922004MPN123404BONA2F2", text, sizeof text);
  EXPECT_STREQ(text, "ب د");

  const std::string mac(32, 'A'), pin = "00112233445566778899aabbccddeeff", data(32, '1');
  std::string field63 = "32MCK" + mac + "32PNK" + pin + "32DTK" + data;
  char macKey[33] = "", pinKey[33] = "", dataKey[33] = "";
  EXPECT_EQ(extractLogonKeys(field63.c_str(), macKey, pinKey, dataKey), 3);
  EXPECT_EQ(std::string(macKey), mac);
  EXPECT_EQ(std::string(pinKey), pin);
  EXPECT_EQ(std::string(dataKey), data);

  // Values that are not 32 hex digits are skipped.
  std::strcpy(macKey, "old");
  std::strcpy(pinKey, "old");
  extractLogonKeys(("30MCK" + std::string(30, 'A') + "32PNK" + std::string(31, 'A') + "G")
                       .c_str(),
                   macKey, pinKey, dataKey);
  EXPECT_STREQ(macKey, "old");
  EXPECT_STREQ(pinKey, "old");
}

TEST(Answers, VoucherPinDecryptedUnderTheDataKey) {
  paytest::terminalRoot();
  std::string master = bytes("0123456789ABCDEFFEDCBA9876543210");
  std::string dataKey = bytes("00112233445566778899AABBCCDDEEFF");
  ASSERT_EQ(writeMasterKey(MASTER_INDEX, 16, u8(master)), SDK_OK);
  uint8_t cryptogram[16];
  ASSERT_TRUE(crypto::desEcb(u8(master), 16, true, u8(dataKey), cryptogram, 16));
  ASSERT_EQ(writeWorkingKeyEx(DTK_INDEX, 16, cryptogram, nullptr), SDK_OK);

  const std::string voucherPin = "5821940376215508";
  uint8_t epc[16];
  ASSERT_TRUE(crypto::desEcb(u8(dataKey), 16, true, u8(voucherPin), epc, 16));
  std::string field48 = "06ESC12345632EPC" + hex(epc, 16) + "05ERAhello03XYZabc";

  char serial[32] = "", pin[32] = "", extra[31] = "";
  EXPECT_EQ(extractVoucherBit48(field48.c_str(), serial, sizeof serial, pin, sizeof pin, extra,
                                sizeof extra),
            4);
  EXPECT_STREQ(serial, "123456");
  EXPECT_EQ(std::string(pin), voucherPin);
  EXPECT_STREQ(extra, "hello");

  // Outputs are bounded; a short EPC is skipped and leaves the PIN output as it was.
  char shortSerial[4] = "", keptPin[32] = "kept";
  extractVoucherBit48("06ESC12345630EPC000000000000000000000000000000", shortSerial,
                      sizeof shortSerial, keptPin, sizeof keptPin, extra, sizeof extra);
  EXPECT_STREQ(shortSerial, "123");
  EXPECT_STREQ(keptPin, "kept");

  std::ifstream in(paytest::rootPath("trace.log"));
  std::stringstream trace;
  trace << in.rdbuf();
  EXPECT_EQ(trace.str().find(voucherPin), std::string::npos) << "voucher PIN in the trace";
  EXPECT_NE(trace.str().find("CHARGE_PIN[****]"), std::string::npos);
}
