// The management server and its file: paytool fetches a profile into the file the terminal reads,
// and the file is read back by the terminal's own decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "param_file.h"
#include "sim_harness.h"
#include "tms/tms_wire.h"

using namespace acqtest;
namespace tms = termsdk::tms;

namespace {

// Reads the whole file as bytes, and gives an empty string when the file cannot be opened.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes value as two little-endian bytes, low byte first: 513 becomes 0x01, 0x02. The caller must
// keep at+1 inside file, and values above 0xFFFF lose their high bits.
void putLe16(std::string& file, size_t at, size_t value) {
  file[at] = static_cast<char>(value & 0xFF);
  file[at + 1] = static_cast<char>(value >> 8);
}

}  // namespace

TEST(AcquirerTms, PaytoolFetchesTheTerminalsProfileIntoTheParameterFile) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready()) << sim.log();
  TempDir dir;
  const std::string out = dir / "TmsDownAppParam";
  const std::string server = "127.0.0.1:" + std::to_string(sim.tms.port);
  // The profile is asked for by terminal number, and paytool writes it to out in the terminal's
  // parameter-file format.
  paytest::ToolRun fetch = paytest::paytool({"tms", "fetch", "--server", server, "--out", out, "--terminal", "12345678"});
  ASSERT_EQ(fetch.status, 0) << fetch.all();

  int declared = 0;
  std::vector<paytest::ParamFileEntry> entries;
  std::string stop;
  // declared is the count the file announces, and entries are what the decoder actually read. An
  // empty stop means nothing cut the reading short.
  ASSERT_TRUE(paytest::decodeParamFile(readFile(out), declared, entries, stop));
  EXPECT_EQ(declared, 18);
  ASSERT_EQ(entries.size(), 18u);
  EXPECT_TRUE(stop.empty()) << stop;
  EXPECT_EQ(entries[0].label, "01000011");
  EXPECT_EQ(entries[0].value, "1");
  EXPECT_EQ(entries[7].label, "02000006");
  EXPECT_EQ(entries[7].value, "3");
  EXPECT_EQ(entries[15].label, "06000004");
  // 8584 is the management port that the sample configuration names.
  EXPECT_EQ(entries[15].value, "8584");

  paytest::ToolRun decode = paytest::paytool({"tms", "decode", out});
  ASSERT_EQ(decode.status, 0) << decode.all();
  // The decode listing prints index, label and name. Index 7 is the same entry checked above.
  EXPECT_NE(decode.out.find("7 02000006 COMMU Type"), std::string::npos) << decode.out;
  // The file is removed so the closing check shows that neither refused fetch wrote one.
  std::filesystem::remove(out);

  // A serial number no terminal has, or one that belongs to another terminal, gets nothing.
  paytest::ToolRun nobody = paytest::paytool({"tms", "fetch", "--server", server, "--out", out, "--serial", "G3DNOBODY"});
  // An unknown serial exits with status 1 and names the serial in the output.
  EXPECT_EQ(nobody.status, 1);
  EXPECT_NE(nobody.all().find("unknown serial number G3DNOBODY"), std::string::npos) << nobody.all();
  EXPECT_EQ(paytest::paytool({"tms", "fetch", "--server", server, "--out", out, "--terminal", "87654321"}).status, 1);
  EXPECT_FALSE(std::ifstream(out).good());
}

TEST(AcquirerTms, FileIsReadAsTheTerminalReadsIt) {
  // Three entries are built by the server's own builder and then spoiled one table field at a
  // time.
  std::vector<tms::Param> params = {{"01000011", "1"}, {"02000001", "123"}, {"03000001", "10.0.0.1"}};
  std::string file, reason;
  ASSERT_TRUE(tms::buildParamFile(params, file, reason)) << reason;
  struct Case {
    const char* name;
    size_t entry;     // which entry to spoil
    size_t offset;    // 0 label offset, 2 label length, 4 value offset, 6 value length
    size_t value;
    size_t readEntries;
    const char* stop;
  };
  // Table entries are 8 bytes from kTableOffset, holding four 16-bit fields. For example, the
  // third case writes 9 at kTableOffset+16+2, and decoding stops before entry 2, keeping two
  // entries.
  const Case cases[] = {
      {"intact", 0, 0, 0, 3, ""},
      {"third label of length 9", 2, 2, 9, 2, "entry 2 has a label of length 9"},
      {"value longer than 512", 1, 6, 513, 1, "entry 1 has a value of length 513"},
      {"value beyond the bytes read", 1, 4, 3000, 1, "entry 1 points past the bytes read"},
  };
  for (const auto& c : cases) {
    std::string spoiled = file;
    if (std::string(c.name) != "intact") putLe16(spoiled, tms::kTableOffset + 8 * c.entry + c.offset, c.value);
    int declared = 0;
    std::vector<paytest::ParamFileEntry> entries;
    std::string stop;
    // Decoding still succeeds with a spoiled entry; the entries read before it and the stop text
    // say where and why it ended.
    ASSERT_TRUE(paytest::decodeParamFile(spoiled, declared, entries, stop)) << c.name;
    EXPECT_EQ(entries.size(), c.readEntries) << c.name;
    EXPECT_EQ(stop, c.stop) << c.name;
  }
  int declared = 0;
  std::vector<paytest::ParamFileEntry> entries;
  std::string stop;
  // A file cut to 33 bytes is refused outright rather than read partly.
  EXPECT_FALSE(paytest::decodeParamFile(file.substr(0, 33), declared, entries, stop));

  // A set the terminal could not read whole is refused when the file is built.
  std::vector<tms::Param> many(40, tms::Param{"01000018", std::string(50, 'x')});
  EXPECT_FALSE(tms::buildParamFile(many, file, reason));
  EXPECT_NE(reason.find("the terminal reads 2048"), std::string::npos) << reason;
}

TEST(AcquirerTms, ValuesSurviveTheLineProtocol) {
  // "100%" and "\r%0A" check that a literal percent sign round-trips, and the escaped form must
  // hold no CR or LF.
  for (std::string value : {"", "plain", "100%", "two\nlines", "tab\there", "\r%0A"}) {
    std::string back;
    ASSERT_TRUE(tms::unescapeValue(tms::escapeValue(value), back)) << value;
    EXPECT_EQ(back, value);
    EXPECT_EQ(tms::escapeValue(value).find_first_of("\r\n"), std::string::npos);
  }
  std::string out;
  // A truncated escape and a non-hex digit are both refused.
  EXPECT_FALSE(tms::unescapeValue("%4", out));
  EXPECT_FALSE(tms::unescapeValue("%G0", out));
}

TEST(AcquirerTms, AdminPortChangesWhatOneTerminalIsServed) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready()) << sim.log();
  TempDir dir;
  const std::string out = dir / "TmsDownAppParam";
  const std::string server = "127.0.0.1:" + std::to_string(sim.tms.port);
  // The old file is removed first, so a failed fetch cannot show an earlier profile. The result is
  // "label=value " pairs, each followed by a space.
  auto fetched = [&](const char* serial) {
    std::filesystem::remove(out);
    paytest::ToolRun fetch = paytest::paytool({"tms", "fetch", "--server", server, "--out", out, "--serial", serial});
    EXPECT_EQ(fetch.status, 0) << fetch.all();
    int declared = 0;
    std::vector<paytest::ParamFileEntry> entries;
    std::string stop;
    paytest::decodeParamFile(readFile(out), declared, entries, stop);
    std::string text;
    for (const auto& e : entries) text += e.label + "=" + e.value + " ";
    return text;
  };

  // A new profile for terminal 12345678 alone: bill payment off, a merchant password with a space.
  EXPECT_EQ(sim.adminCommand("tms-set nobills 01000014=0 05000001=43%2021"), "ok\n");
  EXPECT_EQ(sim.adminCommand("tms-use 12345678 nobills"), "ok\n");
  EXPECT_EQ(fetched("G3D000000001"), "01000014=0 05000001=43 21 ");
  EXPECT_EQ(sim.adminCommand("tms-show 12345678"), "profile nobills\n01000014=0\n05000001=43 21\nok\n");
  // A later set replaces a value in place and adds the new one at the end.
  EXPECT_EQ(sim.adminCommand("tms-set nobills 01000014=1 01000013=0"), "ok\n");
  EXPECT_EQ(fetched("G3D000000001"), "01000014=1 05000001=43 21 01000013=0 ");
  // The other demo terminal keeps the profile of the configuration.
  const std::string other = fetched("G3D000000002");
  // Eighteen separators mean the configuration's eighteen entries, with 01000014 still 1.
  EXPECT_EQ(std::count(other.begin(), other.end(), ' '), 18) << other;
  EXPECT_NE(other.find("01000014=1 "), std::string::npos) << other;

  struct Refused {
    const char* command;
    const char* error;
  };
  const Refused refused[] = {
      {"tms-use 99999999 nobills", "error no terminal 99999999\n"},
      {"tms-use 12345678 nosuch", "error no parameter profile 'nosuch'\n"},
      {"tms-set nobills 0100001=1", "error '0100001=1' is not LABEL=VALUE (eight digits, %XX escapes)\n"},
      {"tms-set nobills 01000014", "error '01000014' is not LABEL=VALUE (eight digits, %XX escapes)\n"},
  };
  // Each refused command must answer with exactly this one error line.
  for (const Refused& r : refused) EXPECT_EQ(sim.adminCommand(r.command), r.error) << r.command;
  // A profile that would no longer fit the terminal's file is refused whole.
  std::string tooMuch = "tms-set nobills";
  // This adds labels 01000010 to 01000049, each with a 50-character value.
  for (int i = 0; i < 40; ++i) tooMuch += " 010000" + std::to_string(10 + i) + "=" + std::string(50, 'x');
  // rfind at position 0 tests that the answer begins with this error text.
  EXPECT_EQ(sim.adminCommand(tooMuch).rfind("error the parameter file would be", 0), 0u);
  // The refused set changed nothing: the profile served is still the one from before it.
  EXPECT_EQ(fetched("G3D000000001"), "01000014=1 05000001=43 21 01000013=0 ");
}
