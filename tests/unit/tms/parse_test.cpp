// Decoding a parameter file into the settings: each case starts from the factory files, decodes
// one file and checks what setting.ini, mnginit.ini and the records hold afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/faults.h"
#include "core/settings.h"
#include "terminal_root.h"
#include "tms/tms.h"
#include "tms/tms_wire.h"

namespace {

namespace tms = termsdk::tms;
namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened reads as an empty string.
std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies the three factory ini files over the terminal root, then reloads the setting and TMS
// records. Each case therefore starts from the same files and the same in-memory values.
void factoryFiles() {
  paytest::terminalRoot();
  for (const char* name : {"setting.ini", "mnginit.ini", "mnglocal.ini"})
    fs::copy_file(std::string(PAYTERM_SOURCE_DIR) + "/res/" + name, paytest::rootPath(std::string("mtd0/res/") + name),
                  fs::copy_options::overwrite_existing);
  ASSERT_EQ(readSettingFile(), SDK_OK);
  ASSERT_EQ(readTmsSettingFile(), SDK_OK);
}

// Returns "" when the key is absent, because the buffer starts zeroed and the result of
// getIniKeyValue is ignored.
std::string key(const char* file, const char* section, const char* name) {
  char value[SDK_INI_VALUE_MAX] = {0};
  getIniKeyValue(file, section, name, value, sizeof value);
  return value;
}

// Encodes params as a parameter file. A refusal is reported as a test failure, and whatever file
// holds is returned.
std::string build(const std::vector<tms::Param>& params) {
  std::string file, reason;
  EXPECT_TRUE(tms::buildParamFile(params, file, reason)) << reason;
  return file;
}

// Writes a 16-bit little-endian value: 3000 (0x0BB8) becomes the bytes 0xB8 then 0x0B. Bits above
// 16 are dropped, so 0xFFFF is the largest count that can be announced.
void putLe16(std::string& file, size_t at, size_t value) {
  file[at] = static_cast<char>(value & 0xFF);
  file[at + 1] = static_cast<char>(value >> 8);
}

// Entry i's field: 0 label offset, 2 label length, 4 value offset, 6 value length.
std::string spoil(std::string file, size_t entry, size_t field, size_t value) {
  // Entry records start at offset 34 and take 8 bytes each, so entry i's field sits at 34 + 8 × i
  // + field. For example, entry 2's label length is written at 34 + 16 + 2 = 52.
  putLe16(file, 34 + 8 * entry + field, value);
  return file;
}

// Overwrites the entry count at offset 32 without adding any entries.
std::string announce(std::string file, size_t count) {
  putLe16(file, 32, count);
  return file;
}

// A length of -1 passes the whole string. A smaller length hides the trailing bytes from the
// decoder.
int parse(const std::string& file, int length = -1) {
  return ParseTmsParam(reinterpret_cast<const unsigned char*>(file.data()),
                       length < 0 ? static_cast<int>(file.size()) : length);
}

// One key to check after decoding. A value of "" means the key is empty or absent.
struct Expect {
  const char* file;
  const char* section;
  const char* key;
  const char* value;
};

// The three entries most cases are built from; each leaves a mark in setting.ini.
const std::vector<tms::Param> kThree = {{"01000014", "0"}, {"02000001", "024"}, {"05000001", "4321"}};
// Each set records which of kThree's entries were applied. An entry that was not applied leaves
// its factory value, as kNothing lists.
const Expect kFirstOnly[] = {{FILE_SETTING, "MenuControl", "SupportBillPayment", "0"},
                             {FILE_SETTING, "MISC", "DestNii", ""},
                             {FILE_SETTING, "MISC", "MerchantPass", "30716"}};
const Expect kFirstTwo[] = {{FILE_SETTING, "MenuControl", "SupportBillPayment", "0"},
                            {FILE_SETTING, "MISC", "DestNii", "024"},
                            {FILE_SETTING, "MISC", "MerchantPass", "30716"}};
const Expect kAllThree[] = {{FILE_SETTING, "MenuControl", "SupportBillPayment", "0"},
                            {FILE_SETTING, "MISC", "DestNii", "024"},
                            {FILE_SETTING, "MISC", "MerchantPass", "4321"}};
const Expect kFirstAndThird[] = {{FILE_SETTING, "MenuControl", "SupportBillPayment", "0"},
                                 {FILE_SETTING, "MISC", "DestNii", ""},
                                 {FILE_SETTING, "MISC", "MerchantPass", "4321"}};
const Expect kNothing[] = {{FILE_SETTING, "MenuControl", "SupportBillPayment", "1"},
                           {FILE_SETTING, "MISC", "DestNii", ""},
                           {FILE_SETTING, "MISC", "MerchantPass", "30716"}};

TEST(ParseTmsParam, StopsOrSkipsExactlyWhereTheFileGoesWrong) {
  // An intact file, used as the base of the cases whose file is longer than 2048 bytes.
  std::string padded = build(kThree);
  // The padding shows that the limit is on bytes read, not on file length. A value of 4 bytes
  // placed at offset 2046 ends at 2050, and a label of 8 bytes at 2045 ends at 2053; both go past
  // 2048 and stop decoding.
  padded.resize(4096, 'z');   // more than is ever looked at
  struct Case {
    const char* name;
    std::string file;
    int length;   // -1: the whole file
    int result;
    const Expect* expect;
  };
  // A malformed entry ends decoding, yet the result is 0 and earlier entries stay applied; only a
  // file shorter than its header returns TMS_PARSE_TOO_SHORT. An announced count above the real
  // entries does no harm. Unknown IDs and values of the wrong length are skipped and decoding goes
  // on: 0024, 10 and 1234567 are all skipped, leaving only the first entry.
  const Case cases[] = {
      {"intact", build(kThree), -1, 0, kAllThree},
      {"empty", "", 0, TMS_PARSE_TOO_SHORT, kNothing},
      {"shorter than its header", build(kThree).substr(0, 33), -1, TMS_PARSE_TOO_SHORT, kNothing},
      {"header only, no entries", build({}), -1, 0, kNothing},
      {"third label of 9 bytes", spoil(build(kThree), 2, 2, 9), -1, 0, kFirstTwo},
      {"second value over 512 bytes", spoil(build(kThree), 1, 6, 513), -1, 0, kFirstOnly},
      {"announces 300 entries", announce(build(kThree), 300), -1, 0, kAllThree},
      {"announces more entries than the bytes hold", announce(build(kThree), 0xFFFF), -1, 0, kAllThree},
      {"second value past 2048", spoil(build(kThree), 1, 4, 3000), -1, 0, kFirstOnly},
      {"second label outside the bytes read", spoil(build(kThree), 1, 0, 2045), -1, 0, kFirstOnly},
      {"third value ends past the bytes read", build(kThree), static_cast<int>(build(kThree).size()) - 1, 0, kFirstTwo},
      {"file longer than 2048, entries inside", padded, -1, 0, kAllThree},
      {"third value placed past 2048 in a longer file", spoil(padded, 2, 4, 2046), -1, 0, kFirstTwo},
      {"unknown IDs are skipped", build({{"09999999", "x"}, kThree[0], {"01000007", "1"}, kThree[2]}), -1, 0,
       kFirstAndThird},
      {"values of the wrong length are skipped",
       build({kThree[0], {"02000001", "0024"}, {"01000014", "10"}, {"05000001", "1234567"}}), -1, 0, kFirstOnly},
  };
  for (const Case& c : cases) {
    factoryFiles();
    // Every case runs on fresh factory files and then checks all three marks.
    EXPECT_EQ(parse(c.file, c.length), c.result) << c.name;
    for (int i = 0; i < 3; ++i) {
      const Expect& e = c.expect[i];
      EXPECT_EQ(key(e.file, e.section, e.key), e.value) << c.name << ": " << e.key;
    }
  }
}

TEST(ParseTmsParam, AppliesEachIdAsItsRowSays) {
  struct Case {
    const char* name;
    std::vector<tms::Param> params;
    std::vector<Expect> expect;
  };
  // Link code 3 sets HostConnectionType 2 and code 1 sets 3. Code 7 keeps the earlier value and
  // writes it back. A four-character NII is refused and a three-digit one is taken. A phone number
  // longer than its field is refused. The 06 IDs go to mnginit.ini, and traced-only IDs leave
  // Language at 0.
  const std::vector<Case> cases = {
      {"server link 3 is LAN", {{"02000006", "3"}}, {{FILE_SETTING, "MISC", "HostConnectionType", "2"}}},
      {"server link 1 is PSTN", {{"02000006", "1"}}, {{FILE_SETTING, "MISC", "HostConnectionType", "3"}}},
      {"server link 7 leaves the link and writes it again",
       {{"02000006", "3"}, {"02000006", "7"}}, {{FILE_SETTING, "MISC", "HostConnectionType", "2"}}},
      {"a four-character NII is ignored", {{"02000001", "1234"}}, {{FILE_SETTING, "MISC", "DestNii", ""}}},
      {"a three-digit NII is taken", {{"02000002", "003"}}, {{FILE_SETTING, "MISC", "SourceNii", "003"}}},
      {"phone numbers by line",
       {{"03000019", "02188776655"}, {"03000022", "9"}},
       {{FILE_SETTING, "PSTN", "PhoneNumber1", "02188776655"}, {FILE_SETTING, "PSTN", "OutLineNo3", "9"}}},
      {"a phone number longer than its field is refused",
       {{"03000019", "0123456789012345"}}, {{FILE_SETTING, "PSTN", "PhoneNumber1", ""}}},
      {"management server to mnginit.ini",
       {{"06000012", "10.1.2.3"}, {"06000013", "9584"}, {"06000002", "30"}},
       {{FILE_MNGINIT, "GPRS", "server1", "10.1.2.3"}, {FILE_MNGINIT, "GPRS", "port1", "9584"},
        {FILE_MNGINIT, "COMMUNICATE", "timeout", "30"}}},
      {"traced-only IDs change nothing",
       {{"01000001", "123456789"}, {"01000009", "1"}}, {{FILE_SETTING, "MISC", "Language", "0"}}},
  };
  for (const Case& c : cases) {
    factoryFiles();
    ASSERT_EQ(parse(build(c.params)), 0) << c.name;
    for (const Expect& e : c.expect) EXPECT_EQ(key(e.file, e.section, e.key), e.value) << c.name << ": " << e.key;
  }
  // The records follow the files.
  factoryFiles();
  // One file whose entries reach both setting.ini and mnginit.ini, to show that setting and
  // tmsSetting are refreshed along with the files.
  ASSERT_EQ(parse(build({{"02000006", "3"}, {"01000014", "0"}, {"06000013", "9584"}, {"06000002", "30"}})), 0);
  EXPECT_EQ(setting.HostConnectionType, 2);
  EXPECT_EQ(setting.SupportBillPayment, 0);
  EXPECT_STREQ(tmsSetting.GprsPort1, "9584");
  EXPECT_EQ(tmsSetting.Timeout, 30);
}

TEST(ParseTmsParam, SupervisorPasswordLiftsTheSupportLock) {
  factoryFiles();
  // Sets a lock and a failure count, then reloads, so the record starts out locked.
  ASSERT_EQ(updateSettingKeyValue("MISC", "SupportUserLock", "991231235959"), SDK_OK);
  ASSERT_EQ(updateSettingKeyValue("MISC", "SupportUserFailedTimes", "3"), SDK_OK);
  ASSERT_EQ(readSettingFile(), SDK_OK);
  ASSERT_EQ(parse(build({{"05000004", "55555"}})), 0);
  EXPECT_EQ(key(FILE_SETTING, "MISC", "SupervisorPass"), "55555");
  // Both the lock and the failure count are reset to 0, in the file and in the record.
  EXPECT_EQ(key(FILE_SETTING, "MISC", "SupportUserLock"), "0");
  EXPECT_EQ(key(FILE_SETTING, "MISC", "SupportUserFailedTimes"), "0");
  EXPECT_STREQ(setting.SupervisorPass, "55555");
  EXPECT_EQ(setting.SupportUserFailedTimes, 0);
  // The record's lock no longer holds the value set above.
  EXPECT_STRNE(setting.SupportUserLock, "991231235959");
}

TEST(ParseTmsParam, ClientSettingsFileFollowsAfterEveryEntry) {
  const std::string init = paytest::rootPath("mtd0/res/mnginit.ini");
  const std::string local = paytest::rootPath("mtd0/res/mnglocal.ini");
  // Files of one, two and three entries: the last one changes mnginit.ini, is skipped, is unknown.
  const std::vector<std::vector<tms::Param>> files = {
      {{"06000003", "10.9.9.9"}},
      {{"06000003", "10.9.9.9"}, {"06000004", "1234567"}},
      {{"06000003", "10.9.9.9"}, {"06000004", "1234567"}, {"07000000", "x"}},
  };
  for (const auto& params : files) {
    factoryFiles();
    // mnglocal.ini is replaced by a marker file, so a copy from mnginit.ini shows.
    std::ofstream(local, std::ios::trunc) << "[COMMUNICATE]\nmode=9\n";
    ASSERT_EQ(parse(build(params)), 0);
    // After each file, mnglocal.ini equals mnginit.ini byte for byte, whether the last entry
    // changed it, was skipped or was unknown.
    EXPECT_EQ(readHostFile(local), readHostFile(init)) << params.size() << " entries";
    // server1 from the first entry shows that mnginit.ini itself was changed.
    EXPECT_NE(readHostFile(init).find("server1=10.9.9.9"), std::string::npos);
  }
  // Decoding that stops before any entry copies nothing.
  factoryFiles();
  std::ofstream(local, std::ios::trunc) << "[COMMUNICATE]\nmode=9\n";
  // A label length of 9 on entry 0 stops decoding before any entry is applied, so nothing is
  // copied.
  ASSERT_EQ(parse(spoil(build({{"06000003", "10.9.9.9"}}), 0, 2, 9)), 0);
  EXPECT_EQ(readHostFile(local), "[COMMUNICATE]\nmode=9\n");
}

TEST(ReadTmsSettingFile, FillsTheRecordFromMnginit) {
  factoryFiles();
  EXPECT_EQ(tmsSetting.Timeout, 60);
  EXPECT_EQ(tmsSetting.Mode, 0);
  EXPECT_STREQ(tmsSetting.TPDU, "6000000000");
  EXPECT_STREQ(tmsSetting.GprsServer1, "127.0.0.1");
  EXPECT_STREQ(tmsSetting.GprsPort1, "8584");
  EXPECT_STREQ(tmsSetting.GprsApn1, "mtnirancell");
  fs::remove(paytest::rootPath("mtd0/res/mnginit.ini"));
  // No file: nothing of the earlier values stays behind.
  readTmsSettingFile();
  // A missing file leaves text fields empty and numbers at 0, instead of keeping the factory
  // values.
  EXPECT_STREQ(tmsSetting.GprsServer1, "");
  EXPECT_EQ(tmsSetting.Timeout, 0);
}

}  // namespace

namespace {

// Passwords from the server go into the files, never into the trace.
TEST(ParseTmsParam, PasswordsNeverReachTheTrace) {
  factoryFiles();
  const std::vector<tms::Param> secrets = {{"05000001", "718293"}, {"05000004", "946135"}, {"03000015", "Apn5ecret"},
                                           {"03000017", "Apn5econd"}, {"06000026", "Ppp5ecret"}};
  ASSERT_EQ(parse(build(secrets)), 0);
  // The values do reach their files, so their absence from the trace is not because they were
  // dropped altogether.
  EXPECT_EQ(key(FILE_MNGINIT, "PPP", "pwd"), "Ppp5ecret");
  EXPECT_EQ(key(FILE_SETTING, "GPRS", "ApnPass"), "Apn5ecret");
  const std::string trace = readHostFile(paytest::rootPath("trace.log"));
  // The merchant password line is traced, but with its value masked as ****.
  ASSERT_NE(trace.find("/> MerchantPass[****]"), std::string::npos);
  // No value from the list appears anywhere in the trace.
  for (const auto& p : secrets) EXPECT_EQ(trace.find(p.value), std::string::npos) << p.label;
}

// The management client follows a link the server sets when the link has a client mode of its
// own (GPRS); LAN and PSTN leave the client where it was.
TEST(ParseTmsParam, TheClientFollowsALinkSetByTheServer) {
  // Link 2 gives HostConnectionType 0 and client mode 0. Link 3 gives 2 and link 1 gives 3, and
  // both leave the client mode at 5.
  const struct {
    const char* link;
    const char* hostLink;
    const char* mode;
  } cases[] = {{"2", "0", "0"}, {"3", "2", "5"}, {"1", "3", "5"}};
  for (const auto& c : cases) {
    factoryFiles();
    // Mode 5 is set in both client files, so a change to 0 shows that the client followed the
    // link.
    for (const char* file : {FILE_MNGINIT, FILE_MNGLOCAL}) addIniKeyValue(file, "COMMUNICATE", "mode", "5");
    ASSERT_EQ(parse(build({{"02000006", c.link}})), 0);
    EXPECT_EQ(key(FILE_SETTING, "MISC", "HostConnectionType"), c.hostLink) << c.link;
    EXPECT_EQ(key(FILE_MNGLOCAL, "COMMUNICATE", "mode"), c.mode) << c.link;
  }
}

}  // namespace

namespace {

// A value written as it came put a line feed into setting.ini: keys and sections of the sender's
// choosing, or (another control byte) a file the next start could not read and replaced with the
// factory one. Now such a value ends decoding where it stands, as a malformed entry does.
TEST(ParseTmsParam, AControlByteInAValueEndsDecodingAndTheFilesStaySound) {
  // Line feed, carriage return, NUL, 0x01, tab, escape and DEL.
  const std::string bytes[] = {"\n", "\r", std::string(1, '\0'), "\x01", "\t", "\x1b", "\x7f"};
  for (const std::string& b : bytes) {
    for (const char* label : {"03000001", "09999999"}) {   // a value the terminal takes, and one it ignores
      factoryFiles();
      // The value before decoding; the rejected value must not change it.
      const std::string before = key(FILE_SETTING, "LAN", "LanIp");
      // The value carries a control byte, followed by a section header and a key. kThree[2] comes
      // after it and must never be applied.
      ASSERT_EQ(parse(build({kThree[0], {label, "10.0.0.1" + b + "[GPRS]\nGprsIp=6.6.6.6"}, kThree[2]})), 0);
      const std::string what = "byte " + std::to_string(static_cast<unsigned char>(b[0])) + " under " + label;
      // Only the first entry is applied, so decoding ended at the bad value even when its ID is
      // unknown.
      for (const Expect& e : kFirstOnly) EXPECT_EQ(key(e.file, e.section, e.key), e.value) << what << ": " << e.key;
      EXPECT_EQ(key(FILE_SETTING, "LAN", "LanIp"), before) << what;
      EXPECT_EQ(key(FILE_SETTING, "GPRS", "GprsIp"), "127.0.0.1") << what;
      EXPECT_EQ(readSettingFile(), SDK_OK) << what;   // not SETTING_FILE_RESTORED
      // No damaged copy exists, so setting.ini was never judged unreadable.
      EXPECT_FALSE(fs::exists(paytest::rootPath("mtd0/res/setting.ini.damaged"))) << what;
    }
  }
  // Text beyond ASCII is no control byte.
  factoryFiles();
  // Every byte of this value is 0x80 or above.
  const std::string apn = "\xd8\xa7\xdb\x8c\xd8\xb1\xd8\xa7\xd9\x86";
  ASSERT_EQ(parse(build({{"03000008", apn}, kThree[0]})), 0);
  // The value is stored byte for byte, and decoding went on to the next entry.
  EXPECT_EQ(key(FILE_SETTING, "GPRS", "ApnName"), apn);
  EXPECT_EQ(key(FILE_SETTING, "MenuControl", "SupportBillPayment"), "0");
}

// A password the dialog cannot take (it reads 4 to 8 digits) locked its menu for good.
TEST(ParseTmsParam, StaffPasswordsOnlyWhenTheDialogCanTakeThem) {
  struct Case {
    const char* value;
    bool taken;
  };
  // Only values of 4 to 8 digits are taken. Three digits, a letter, a leading space, an empty
  // value and mixed letters are refused.
  const Case cases[] = {{"1234", true}, {"123456", true}, {"123", false}, {"12a4", false},
                        {" 1234", false}, {"", false}, {"P7q1x9", false}};
  for (const char* label : {"05000001", "05000004"}) {
    const char* name = std::string(label) == "05000001" ? "MerchantPass" : "SupervisorPass";
    for (const Case& c : cases) {
      factoryFiles();
      // A failure count of 3 is set and reloaded, so a lift shows as 0.
      ASSERT_EQ(updateSettingKeyValue("MISC", "SupportUserFailedTimes", "3"), SDK_OK);
      ASSERT_EQ(readSettingFile(), SDK_OK);
      const std::string old = key(FILE_SETTING, "MISC", name);
      // The password comes first and kThree[0] after it, so a refusal that ended decoding would
      // leave SupportBillPayment at 1.
      ASSERT_EQ(parse(build({{label, c.value}, kThree[0]})), 0);
      const std::string what = std::string(name) + " \"" + c.value + "\"";
      EXPECT_EQ(key(FILE_SETTING, "MISC", name), c.taken ? c.value : old) << what;
      // The record follows the file: it holds the new value when taken, otherwise the old one.
      EXPECT_STREQ(name[0] == 'M' ? setting.MerchantPass : setting.SupervisorPass, c.taken ? c.value : old.c_str())
          << what;
      // Only a supervisor password that is taken lifts the support lock.
      const bool lifted = c.taken && name[0] == 'S';
      EXPECT_EQ(key(FILE_SETTING, "MISC", "SupportUserFailedTimes"), lifted ? "0" : "3") << what;
      EXPECT_EQ(key(FILE_SETTING, "MenuControl", "SupportBillPayment"), "0") << what;   // decoding went on
    }
  }
}

// --- the parameter file itself --------------------------------------------------------------

using termsdk::faults::Countdown;

// The host path of a file in the terminal's app directory.
std::string appPath(const char* name) { return paytest::rootPath(std::string("mtd0/app/") + name); }

// Writes bytes as the parameter file and removes both set-aside copies, so only this file is there
// at the start.
void leaveParamFile(const std::string& bytes) {
  std::ofstream(appPath("TmsDownAppParam"), std::ios::binary | std::ios::trunc) << bytes;
  fs::remove(appPath("TmsDownAppParam.applied"));
  fs::remove(appPath("TmsDownAppParam.unreadable"));
}

// An applied file that could not be deleted stayed: every start applied it again and rebooted.
TEST(RetireTmsParamFile, DeletesOrSetsAsideOrSaysItCannot) {
  struct Case {
    const char* name;
    int failFrom;   // 0: nothing fails; 1: the deletion; with failTimes 2 the move too
    int failTimes;
    bool retired;
    bool aside;
  };
  // The file counts as retired when it is deleted or moved to .applied; the result is false only
  // when both fail.
  const Case cases[] = {{"deleted", 0, 1, true, false},
                        {"deletion fails: set aside", 1, 1, true, true},
                        {"deletion and move fail", 1, 2, false, false}};
  for (const Case& c : cases) {
    factoryFiles();
    const std::string file = build(kThree);
    leaveParamFile(file);
    // retireTmsParamFile takes the terminal-side path, not the host path that appPath builds.
    const std::string path = std::string("/mtd0/app/") + TMS_PARAM_FILE_NAME;
    // failFrom 0 arms nothing; otherwise failTimes file operations in a row fail, starting at
    // operation failFrom.
    termsdk::faults::arm(Countdown::FailFile, c.failFrom, c.failTimes);
    EXPECT_EQ(retireTmsParamFile(path.c_str()), c.retired) << c.name;
    termsdk::faults::arm(Countdown::FailFile, 0);
    EXPECT_EQ(fs::exists(appPath("TmsDownAppParam")), !c.retired) << c.name;
    EXPECT_EQ(fs::exists(appPath("TmsDownAppParam.applied")), c.aside) << c.name;
    if (c.aside) {
      // The copy set aside holds exactly the bytes that were left.
      EXPECT_EQ(readHostFile(appPath("TmsDownAppParam.applied")), file) << c.name;
    }
  }
}

TEST(ApplyTmsParamFile, AFileThatCannotBeReadIsKeptNotDeletedUnread) {
  factoryFiles();
  const std::string file = build(kThree);
  leaveParamFile(file);
  termsdk::faults::arm(Countdown::FailFile, 1);   // the read
  // The first file operation, the read, fails, so nothing is applied.
  EXPECT_EQ(applyTmsParamFile(true), TMS_FILE_UNREADABLE);
  termsdk::faults::arm(Countdown::FailFile, 0);
  EXPECT_FALSE(fs::exists(appPath("TmsDownAppParam")));
  // The file is moved aside whole instead of being deleted.
  EXPECT_EQ(readHostFile(appPath("TmsDownAppParam.unreadable")), file);
  // Every setting keeps its factory value.
  for (const Expect& e : kNothing) EXPECT_EQ(key(e.file, e.section, e.key), e.value) << e.key;
  EXPECT_NE(readHostFile(paytest::rootPath("trace.log")).find("cannot be read; not applied, kept aside"),
            std::string::npos);

  // Where it cannot even be moved, it stays as it is.
  leaveParamFile(file);
  // Two operations fail from the first: the read and then the move.
  termsdk::faults::arm(Countdown::FailFile, 1, 2);
  EXPECT_EQ(applyTmsParamFile(true), TMS_FILE_UNREADABLE);
  termsdk::faults::arm(Countdown::FailFile, 0);
  // With the move refused too, the file stays where it was, unchanged.
  EXPECT_EQ(readHostFile(appPath("TmsDownAppParam")), file);
}

// Applied, but neither deleted nor set aside: no reboot, which would meet the file again at once.
TEST(ApplyTmsParamFile, AFileThatStaysIsAppliedWithoutAReboot) {
  factoryFiles();
  leaveParamFile(build(kThree));
  termsdk::faults::arm(Countdown::FailFile, 2, 2);   // the deletion and the move, after the read
  // The read succeeded, so the file is applied, but it stays in place, and the result is
  // TMS_FILE_STUCK.
  EXPECT_EQ(applyTmsParamFile(true), TMS_FILE_STUCK);
  termsdk::faults::arm(Countdown::FailFile, 0);
  // All three settings were applied even though the file could not be retired.
  for (const Expect& e : kAllThree) EXPECT_EQ(key(e.file, e.section, e.key), e.value) << e.key;
  // The file is still where it was left.
  EXPECT_TRUE(fs::exists(appPath("TmsDownAppParam")));
}

}  // namespace
