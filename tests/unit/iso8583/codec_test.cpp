// The codec with the TELM table: golden bytes built by hand, the packing rules field by field,
// hostile input on unpack, and round trips in both memory modes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "iso_test_util.h"

using namespace isotest;

namespace {

// Binary fields as the 8 raw bytes that end up in the packed message.
const std::string PIN_BLOCK = bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
const std::string MAC = bytes({0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81});

// Fields 52 and 64 are given as 16 hex characters here, and the codec packs each as 8 bytes.
const std::map<int, std::string> PURCHASE = {
    {0, "0200"},          {2, "6037991234567890"},         {3, "000000"},
    {4, "000000150000"},  {8, "000122"},                   {11, "000123"},
    {12, "101530"},       {13, "20261212"},                    {14, "2812"},
    {34, "G3000012345"},  {35, "6037991234567890=2812101"}, {41, "12345678"},
    {42, "000000012345678"}, {48, "PAV00417.1"},           {52, "0123456789ABCDEF"},
    {64, "1A2B3C4D5E6F7081"}};

// Bits 2 3 4 8 | 11 12 13 14 | - | - | 34 35 | 41 42 48 | 52 | 64.
const std::string PURCHASE_BYTES =
    "0200" + bytes({0x71, 0x3C, 0x00, 0x00, 0x60, 0xC1, 0x10, 0x01}) + "16" "6037991234567890" +
    "000000" "000000150000" "000122" "000123" "101530" "20261212" "2812" + "11" "G3000012345" +
    "24" "6037991234567890=2812101" + "12345678" "000000012345678" + "010" "PAV00417.1" +
    PIN_BLOCK + MAC;

// A logon answer: bits 3 | 11 12 13 | - | - | 39 | 41 48 | - | 63 64.
const std::string LOGON_RESPONSE_BYTES =
    "0810" + bytes({0x20, 0x38, 0x00, 0x00, 0x02, 0x81, 0x00, 0x03}) + "930000" + "000124" +
    "101531" "20261212" "00" "12345678" + "017" "MNM010Shop 12 Ltd" + "041" "MCK032" +
    "00112233445566778899AABBCCDDEEFF" + "..." + MAC;

// The variable fields get their length prefix: field 2 "16", field 34 "11", field 35 "24", field
// 48 "010". Fixed fields such as 3 and 41 are written with no prefix.
TEST(IsoCodec, PacksPurchaseRequestToGoldenBytes) {
  IsoMessage msg;
  ASSERT_EQ(set(*msg, PURCHASE), ISO_OK);
  int result = -1;
  EXPECT_EQ(hex(pack(*msg, &result)), hex(PURCHASE_BYTES));
  EXPECT_EQ(result, ISO_OK);
}

TEST(IsoCodec, UnpacksLogonResponseFromGoldenBytes) {
  IsoMessage msg;
  // Field 63 is read as one LLL value of 41 characters: "MCK032" (6), then 32 hex characters, then
  // "..." (3).
  ASSERT_EQ(unpack(LOGON_RESPONSE_BYTES, *msg), ISO_OK);
  std::map<int, std::string> expected = {
      {0, "0810"},     {1, bytes({0x20, 0x38, 0x00, 0x00, 0x02, 0x81, 0x00, 0x03})},
      {3, "930000"},   {11, "000124"},
      {12, "101531"},  {13, "20261212"},
      {39, "00"},      {41, "12345678"},
      {48, "MNM010Shop 12 Ltd"}, {63, "MCK03200112233445566778899AABBCCDDEEFF..."},
      {64, MAC}};
  // After an unpack, the bitmap appears as field 1 beside the data fields.
  EXPECT_EQ(fields(*msg), expected);
}

TEST(IsoCodec, RoundTripsInHeapAndArenaMode) {
  std::map<int, std::string> purchase = PURCHASE;
  purchase[52] = PIN_BLOCK;  // unpacking gives binary fields back as bytes
  purchase[64] = MAC;
  unsigned char arena[1024];
  for (bool useArena : {false, true}) {
    SCOPED_TRACE(useArena ? "arena" : "heap");
    // Each message gets its own half of the arena, so the packed and unpacked values never share
    // memory. A null arena runs the heap mode instead.
    IsoMessage out(useArena ? arena : nullptr, sizeof(arena) / 2);
    IsoMessage in(useArena ? arena + sizeof(arena) / 2 : nullptr, sizeof(arena) / 2);
    ASSERT_EQ(set(*out, purchase), ISO_OK);
    int result = -1;
    std::string packed = pack(*out, &result);
    ASSERT_EQ(result, ISO_OK);
    ASSERT_EQ(unpack(packed, *in), ISO_OK);
    std::map<int, std::string> back = fields(*in);
    // Field 1 is the bitmap produced by unpack, which purchase does not hold.
    back.erase(1);
    EXPECT_EQ(back, purchase);
  }
}

// One field beside the MTI: what the field packs to after the 8-byte bitmap, or a failure.
struct PackCase {
  const char* name;
  int field;
  std::string value;
  int result;
  // The bytes after the 4-byte MTI and 8-byte bitmap.
  std::string body;
};

// Fixed text is padded on the left with zeros: "123" in the 8-character field 41 gives "00000123".
// A binary value of twice the row's length is read as hex, while a shorter one is taken raw and
// zero-filled, so "AB" gives 'A','B' and six NULs.
TEST(IsoCodec, PacksEachFieldByItsClass) {
  const PackCase cases[] = {
      {"fixed text is right-justified with zeros", 41, "123", ISO_OK, "00000123"},
      {"fixed text of exact length", 39, "05", ISO_OK, "05"},
      {"LL text keeps its leading-zero prefix", 2, "6037991234567890", ISO_OK,
       "166037991234567890"},
      {"short LL value", 2, "5", ISO_OK, "015"},
      {"LLL text", 48, "ABCDEFGHIJKLMNOPQRST", ISO_OK, "020ABCDEFGHIJKLMNOPQRST"},
      {"empty LLL value", 48, "", ISO_OK, "000"},
      {"binary as twice its length in hex", 52, "0123456789abcdef", ISO_OK, PIN_BLOCK},
      {"binary as raw bytes", 52, PIN_BLOCK, ISO_OK, PIN_BLOCK},
      {"short binary is zero-filled", 64, "AB", ISO_OK, "AB" + std::string(6, '\0')},
      {"fixed text too long", 3, "1234567", ISO_FAIL, ""},
      {"LL text above the row's maximum", 2, std::string(20, '4'), ISO_FAIL, ""},
      {"LLL text longer than its prefix can say", 48, std::string(1000, 'x'), ISO_FAIL, ""},
      {"binary of twice the length but not hex", 52, "0123456789ABCDEG", ISO_FAIL, ""},
      {"binary longer than the row", 64, "123456789", ISO_FAIL, ""},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    IsoMessage msg;
    ASSERT_EQ(set(*msg, {{0, "0200"}, {c.field, c.value}}), ISO_OK);
    int result = -1;
    std::string packed = pack(*msg, &result);
    EXPECT_EQ(result, c.result);
    if (c.result == ISO_OK) {
      // 12 bytes are the MTI and the primary bitmap; the field's body starts after them.
      ASSERT_GE(packed.size(), 12u);
      EXPECT_EQ(packed.substr(0, 4), "0200");
      EXPECT_EQ(hex(packed.substr(12)), hex(c.body));
    }
  }
}

TEST(IsoCodec, SecondaryBitmapFollowsFieldsAbove64ButTableKeepsThemOut) {
  IsoMessage msg;
  ASSERT_EQ(set(*msg, {{0, "0200"}, {3, "000000"}}), ISO_OK);
  int result = -1;
  EXPECT_EQ(hex(pack(*msg, &result)), hex("0200" + bytes({0x20, 0, 0, 0, 0, 0, 0, 0}) + "000000"));

  // In the bitmap, 0xA0 sets bit 1 (secondary bitmap present) and bit 3. In the secondary bitmap,
  // 0x04 sets bit 70 and the final 0x01 sets bit 128. The body still holds only field 3's
  // "000000".
  ASSERT_EQ(set(*msg, {{70, "301"}, {128, "x"}}), ISO_OK);
  EXPECT_EQ(hex(pack(*msg, &result)),
            hex("0200" + bytes({0xA0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0x01}) +
                "000000"));
}

// Every size short of the full message must fail without touching the byte just past that size and
// must leave length at 0. The exact size succeeds.
TEST(IsoCodec, PackNeverWritesPastTheBuffer) {
  IsoMessage msg;
  ASSERT_EQ(set(*msg, PURCHASE), ISO_OK);
  const IsoDefs& defs = telm();
  std::vector<unsigned char> buffer(PURCHASE_BYTES.size() + 1, 0xEE);
  std::uint32_t length = 0;
  for (std::size_t size = 0; size < PURCHASE_BYTES.size(); ++size) {
    ASSERT_EQ(isoMsgPack(&defs, msg.get(), buffer.data(), size, &length), ISO_FAIL) << size;
    ASSERT_EQ(buffer[size], 0xEE) << size;
    ASSERT_EQ(length, 0u);  // untouched on failure
  }
  EXPECT_EQ(isoMsgPack(&defs, msg.get(), buffer.data(), PURCHASE_BYTES.size(), &length), ISO_OK);
  EXPECT_EQ(length, PURCHASE_BYTES.size());
}

// Input from the host: every case must end with its result and never read past the input (the
// input is copied to an exact-size heap block so that the sanitizer build sees any over-read).
struct UnpackCase {
  const char* name;
  std::string input;
  int result;
  int failedField;  // as reported by isoMsgUnpackEx; -1 for the message as a whole
};

// 0x20 in the first byte announces field 3, 0x40 announces field 2, and 0x80 in the sixth byte
// announces field 41.
const std::string BITMAP_3 = bytes({0x20, 0, 0, 0, 0, 0, 0, 0});
const std::string BITMAP_2 = bytes({0x40, 0, 0, 0, 0, 0, 0, 0});
const std::string BITMAP_41 = bytes({0, 0, 0, 0, 0, 0x80, 0, 0});

// failedField 0 is the MTI and 1 is the bitmap. A secondary bitmap whose own first bit is set
// announces a further block, and that is refused at field 1.
TEST(IsoCodec, UnpackRefusesMalformedInput) {
  const UnpackCase cases[] = {
      {"empty input", "", ISO_FAIL, -1},
      {"MTI only, no bitmap", "0210", ISO_FAIL, 1},
      {"MTI cut short", "02", ISO_FAIL, 0},
      {"bitmap cut short", "0210" + BITMAP_3.substr(0, 5), ISO_FAIL, 1},
      {"announced field missing", "0210" + BITMAP_3, ISO_FAIL, 3},
      {"fixed field cut short", "0210" + BITMAP_41 + "1234567", ISO_FAIL, 41},
      {"prefix cut short", "0210" + BITMAP_2 + "1", ISO_FAIL, 2},
      {"prefix not digits", "0210" + BITMAP_2 + "1A123456789012", ISO_FAIL, 2},
      {"prefix with a sign", "0210" + BITMAP_2 + "-1", ISO_FAIL, 2},
      {"LL value runs past the input", "0210" + BITMAP_2 + "16" "6037991234", ISO_FAIL, 2},
      {"one byte left over", "0210" + BITMAP_3 + "000000" "X", ISO_FAIL, -1},
      {"field 128 announced with data after field 64",
       "0210" + bytes({0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}) + "000000" "Z",
       ISO_FAIL, -1},
      {"secondary bitmap cut short", "0210" + bytes({0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), ISO_FAIL,
       1},
      {"a third bitmap block announces fields above 128",
       "0210" + bytes({0x80, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0x01}),
       ISO_FAIL, 1},
      {"field 128 announced without data is not an error",
       "0210" + bytes({0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}) + "000000", ISO_OK,
       0},
  };
  const IsoDefs& defs = telm();
  for (const UnpackCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<unsigned char[]> exact(new unsigned char[c.input.size() + 1]);
    std::memcpy(exact.get(), c.input.data(), c.input.size());
    IsoMessage msg;
    IsoError error{};
    EXPECT_EQ(isoMsgUnpackEx(&defs, exact.get(), static_cast<std::uint32_t>(c.input.size()),
                             msg.get(), &error),
              c.result);
    if (c.result != ISO_OK) {
      EXPECT_EQ(error.field, c.failedField) << error.reason;
      // Every failure must come with a non-empty reason text.
      EXPECT_NE(error.reason[0], '\0');
    }
  }
}

TEST(IsoCodec, OverlongPrefixIsCappedAndTheRestReadAsTheNextField) {
  // Field 2 says 25 characters; its maximum is 19, so the last 6 become field 3.
  IsoMessage msg;
  // The 19 digits after "25" become field 2, and the codec goes on to read "000000" as field 3.
  ASSERT_EQ(unpack("0210" + bytes({0x60, 0, 0, 0, 0, 0, 0, 0}) + "25" "6037991234567890123" "000000",
                   *msg),
            ISO_OK);
  EXPECT_EQ(fields(*msg)[2], "6037991234567890123");
  EXPECT_EQ(fields(*msg)[3], "000000");
}

TEST(IsoCodec, ArenaModeStaysInsideTheArena) {
  unsigned char arena[32];
  std::memset(arena, 0xEE, sizeof(arena));
  IsoMessage msg(arena, 16);
  EXPECT_EQ(isoMsgSetString(0, "0210", msg.get()), ISO_OK);         // 5 bytes
  EXPECT_EQ(isoMsgSetString(0, "0200", msg.get()), ISO_FAIL);       // set once only
  EXPECT_EQ(isoMsgSetString(41, "12345678901", msg.get()), ISO_FAIL);  // 12 > 11 left
  EXPECT_EQ(isoMsgSetString(41, "1234567890", msg.get()), ISO_OK);  // exactly fills it
  // An empty value still needs a byte for its terminator, and the arena has none left.
  EXPECT_EQ(isoMsgSetString(3, "", msg.get()), ISO_FAIL);
  EXPECT_EQ(arena[16], 0xEE);

  // Unpacking into a full arena fails cleanly too.
  IsoMessage small(arena + 16, 8);
  // An 8-byte arena cannot hold the unpacked fields. The guard byte at arena[24] shows nothing was
  // written past it.
  EXPECT_EQ(unpack("0210" + BITMAP_3 + "000000", *small), ISO_FAIL);
  EXPECT_EQ(arena[24], 0xEE);
}

TEST(IsoCodec, FieldAccessors) {
  IsoMessage msg;
  const char* value = "stale";
  std::uint32_t length = 99;
  // Indexes outside 0..128 are refused by the setter, the getter and the presence check.
  for (int index : {-1, 129, 1000}) {
    EXPECT_EQ(isoMsgSetString(index, "x", msg.get()), ISO_FAIL) << index;
    EXPECT_EQ(isoMsgGetFieldLength(index, msg.get(), &value, &length), ISO_FAIL) << index;
    EXPECT_FALSE(isoMsgHasField(index, msg.get())) << index;
  }
  EXPECT_EQ(isoMsgGetFieldLength(39, msg.get(), &value, &length), ISO_FAIL);
  // An absent field fails and also clears both outputs.
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(length, 0u);

  ASSERT_EQ(isoMsgSetString(128, "abcdef", msg.get()), ISO_OK);
  EXPECT_TRUE(isoMsgHasField(128, msg.get()));
  // Setting a field from part of its own value: the old value must outlive the copy.
  ASSERT_EQ(isoMsgGetField(128, msg.get(), &value), ISO_OK);
  // value points into field 128's own storage, so the new value must be copied before the old one
  // is released.
  ASSERT_EQ(isoMsgSetField(128, value + 2, 3, msg.get()), ISO_OK);
  ASSERT_EQ(isoMsgGetFieldLength(128, msg.get(), &value, &length), ISO_OK);
  EXPECT_STREQ(value, "cde");  // NUL-terminated
  EXPECT_EQ(length, 3u);

  // A null message reports no field.
  EXPECT_FALSE(isoMsgHasField(0, nullptr));
}

TEST(IsoCodec, UnknownFormatOrPrefixFailsTheField) {
  const IsoFieldDef rows[] = {{5, 4, 0}, {10, 8, 0}, {5, 10, 1}, {11, 4, 0}};
  IsoDefs defs;
  isoDefsInit(rows, 4, &defs);
  // Under this table, both field 2 and field 3 fail to pack. They also fail to unpack the same
  // four characters behind a "04" prefix.
  for (int field : {2, 3}) {
    SCOPED_TRACE(field);
    IsoMessage msg;
    ASSERT_EQ(set(*msg, {{0, "0200"}, {field, "1234"}}), ISO_OK);
    int result = -1;
    pack(*msg, &result, defs);
    EXPECT_EQ(result, ISO_FAIL);
    std::string bitmap = bytes({field == 2 ? 0x40 : 0x20, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(unpack("0200" + bitmap + "041234", *msg, defs), ISO_FAIL);
  }
}

// The numeric class: no TELM row has it, so a table of our own.
TEST(IsoCodec, NumericClassPacksBcd) {
  const IsoFieldDef rows[] = {{0, 4, 0}, {10, 8, 0}, {0, 6, 0}, {2, 5, 0}, {0, 19, 2}, {2, 9, 4}};
  IsoDefs defs;
  isoDefsInit(rows, 6, &defs);
  IsoMessage msg;
  ASSERT_EQ(set(*msg, {{0, "0200"}, {2, "123"}, {3, "12345"}, {4, "60379912345"}, {5, "aF"}}),
            ISO_OK);
  int result = -1;
  // MTI "0200" packs as BCD 0x02 0x00, and bitmap byte 0x78 announces fields 2 to 5. Field 2 "123"
  // becomes 0x00 0x01 0x23 and field 3 "12345" becomes 0x01 0x23 0x45. Field 4 has an ASCII "11"
  // prefix before its six BCD bytes, and field 5 "aF" has "0002" before 0xAF.
  EXPECT_EQ(hex(pack(*msg, &result, defs)),
            hex(bytes({0x02, 0x00, 0x78, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x23, 0x01, 0x23, 0x45}) +
                "11" + bytes({0x06, 0x03, 0x79, 0x91, 0x23, 0x45}) + "0002" + bytes({0xAF})));

  IsoMessage back;
  ASSERT_EQ(unpack(pack(*msg, &result, defs), *back, defs), ISO_OK);
  // Field 2 comes back with its zero padding as "000123", and field 5 comes back in capitals.
  EXPECT_EQ(fields(*back)[2], "000123");
  EXPECT_EQ(fields(*back)[3], "12345");
  EXPECT_EQ(fields(*back)[4], "60379912345");
  EXPECT_EQ(fields(*back)[5], "AF");

  IsoMessage bad;
  ASSERT_EQ(set(*bad, {{0, "0200"}, {2, "12x"}}), ISO_OK);
  pack(*bad, &result, defs);
  // 'x' is not a digit, so the numeric field fails to pack.
  EXPECT_EQ(result, ISO_FAIL);
}

// Pack right-justified an odd count of digits while unpack read fields 32 and 35 left-justified:
// "60379" came back "06037". Both now read the row's justification.
TEST(IsoCodec, NumericFieldsRoundTripByTheirRowsJustification) {
  IsoFieldDef rows[36];
  for (IsoFieldDef& row : rows) row = {0, 37, 2};
  rows[0] = {5, 4, 0};
  rows[1] = {10, 8, 0};
  rows[32].justify = IsoJustify::Left;
  rows[35].justify = IsoJustify::Left;
  IsoDefs defs;
  isoDefsInit(rows, 36, &defs);
  // Bits 32 33 35; each field holds 5 digits in 3 bytes.
  const std::string packed = "0200" + bytes({0, 0, 0, 0x01, 0xA0, 0, 0, 0}) + "05" +
                             bytes({0x12, 0x34, 0x50}) + "05" + bytes({0x01, 0x23, 0x45}) + "05" +
                             bytes({0x60, 0x37, 0x90});
  const std::map<int, std::string> values = {{0, "0200"}, {32, "12345"}, {33, "12345"}, {35, "60379"}};
  IsoMessage msg;
  ASSERT_EQ(set(*msg, values), ISO_OK);
  int result = -1;
  // Field 32 is left-justified, so "12345" packs as 0x12 0x34 0x50 with the pad nibble last. Field
  // 33 is right-justified, so it packs as 0x01 0x23 0x45 with the pad nibble first.
  EXPECT_EQ(hex(pack(*msg, &result, defs)), hex(packed));

  IsoMessage back;
  ASSERT_EQ(unpack(packed, *back, defs), ISO_OK);
  std::map<int, std::string> got = fields(*back);
  got.erase(1);
  EXPECT_EQ(got, values);
  // The padding nibble of a left-justified field is not a digit of it, whatever it holds.
  IsoMessage padded;
  // Bitmap byte 0x20 in the fifth position announces field 35 alone. Its trailing nibble D is
  // padding and is dropped.
  ASSERT_EQ(unpack("0200" + bytes({0, 0, 0, 0, 0x20, 0, 0, 0}) + "05" + bytes({0x60, 0x37, 0x9D}),
                   *padded, defs),
            ISO_OK);
  EXPECT_EQ(fields(*padded)[35], "60379");
}

// Tagged elements in the dump: the cryptograms (voucher PIN, working keys) hidden, the rest as it
// is; where the elements stop being well-formed the rest is hidden too.
TEST(IsoCodec, DumpHidesTheSecretsAmongTaggedElements) {
  const struct {
    int field;
    const char* value;
    const char* shown;
  } cases[] = {
      {48, "08ESC5551234232EPC0123456789ABCDEF0123456789ABCDEF05ERAHello",
       "08ESC5551234232EPC****05ERAHello"},
      {48, "17PAVG3QMR202206291002", "17PAVG3QMR202206291002"},
      {48, "05ERAHello99EPC0123", "05ERAHello****"},
      {48, "XYZ", "****"},
      {63, "32MCK0123456789ABCDEF0123456789ABCDEF32PNK0123456789ABCDEF0123456789ABCDEF",
       "32MCK****32PNK****"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    IsoMessage msg;
    ASSERT_EQ(set(*msg, {{0, "0210"}, {c.field, c.value}}), ISO_OK);
    char text[1024];
    ASSERT_EQ(isoMsgDump(&telm(), msg.get(), text, sizeof text), ISO_OK);
    char line[256];
    // Each dump line carries the field number and the length of the original value, not of the
    // masked text, then the shown text.
    std::snprintf(line, sizeof line, "[%03d] [%02zu] %s\r\n", c.field, std::strlen(c.value), c.shown);
    EXPECT_NE(std::string(text).find(line), std::string::npos) << text;
  }
}

// A MAC as received is bytes, NULs and control bytes among them: the dump shows every one in hex
// (it once wrote them raw, up to the first NUL).
TEST(IsoCodec, DumpShowsAReceivedMacInHex) {
  IsoMessage msg;
  ASSERT_EQ(set(*msg, {{0, "0210"}}), ISO_OK);
  // The MAC is set as 8 raw bytes, a NUL among them.
  ASSERT_EQ(isoMsgSetField(64, "\x9A\x00\x0D\x0A\x7F\x80\xFE\x01", 8, msg.get()), ISO_OK);
  char text[512];
  ASSERT_EQ(isoMsgDump(&telm(), msg.get(), text, sizeof text), ISO_OK);
  EXPECT_NE(std::string(text).find("[064] [08] 9A000D0A7F80FE01\r\n"), std::string::npos) << text;
}

TEST(IsoCodec, DumpMasksCardDataAndNeverOverrunsTheBuffer) {
  IsoMessage msg;
  ASSERT_EQ(set(*msg, PURCHASE), ISO_OK);
  ASSERT_EQ(isoMsgSetString(63, "MCK03200112233445566778899AABBCCDDEEFF", msg.get()), ISO_OK);
  const IsoDefs& defs = telm();
  char text[2048];
  ASSERT_EQ(isoMsgDump(&defs, msg.get(), text, sizeof(text)), ISO_OK);
  std::string dump = text;
  // The PAN keeps its first six and last four digits around "***". Track 2 hides everything after
  // '='.
  EXPECT_EQ(dump.rfind("\r\n--------------- ISO8583 MSG DUMP ---------------\r\n[000] [04] 0200\r\n"
                       "[002] [16] 603799***7890\r\n[003] [06] 000000\r\n", 0),
            0u);
  EXPECT_NE(dump.find("[035] [24] 603799***7890=***\r\n"), std::string::npos);
  EXPECT_NE(dump.find("[052] [16] ****\r\n"), std::string::npos);
  EXPECT_NE(dump.find("[063] [38] ****\r\n"), std::string::npos);
  EXPECT_NE(dump.find("[064] [16] 1A2B3C4D5E6F7081\r\n"), std::string::npos);
  // The dump ends with a line of 48 dashes and two CRLFs, which is 52 characters in all.
  EXPECT_EQ(dump.substr(dump.size() - 52),
            "------------------------------------------------\r\n\r\n");
  EXPECT_EQ(dump.find("1234567890="), std::string::npos);

  // Each buffer that is too small gives ISO_FAIL. The text is still cut to size-1 characters with
  // a terminator, and the guard byte at small[size] is untouched.
  for (std::size_t size : {1u, 10u, 100u}) {
    std::vector<char> small(size + 1, '#');
    EXPECT_EQ(isoMsgDump(&defs, msg.get(), small.data(), size), ISO_FAIL);
    EXPECT_EQ(std::strlen(small.data()), size - 1);
    EXPECT_EQ(small[size], '#');
  }
}

}  // namespace
