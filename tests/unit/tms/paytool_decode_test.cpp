// paytool tms decode reads a parameter file with the terminal's own decoder: what it says of each
// entry is what the terminal then does with it. Before, the toolbox had a copy of the rules and
// reported as applied values the terminal refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "temp_dir.h"
#include "terminal_root.h"
#include "tms/tms.h"
#include "tms/tms_wire.h"
#include "tool_run.h"

namespace {

namespace tms = termsdk::tms;
namespace fs = std::filesystem;

std::string key(const char* section, const char* name) {
  char value[SDK_INI_VALUE_MAX] = {0};
  getIniKeyValue(FILE_SETTING, section, name, value, sizeof value);
  return value;
}

TEST(PaytoolTmsDecode, SaysWhatTheTerminalDoesWithEachEntry) {
  struct Entry {
    tms::Param param;
    const char* line;          // paytool's line for it
    const char* section;       // where the terminal would write it
    const char* settingKey;
  };
  const Entry entries[] = {
      {{"02000001", "024"}, "  0 02000001 Dest Nii                       \"024\"\n", "MISC", "DestNii"},
      {{"05000001", "12ab"},
       "  1 05000001 MerchantPass                   \"****\" (refused: a password must be 4 to 8 digits; the old "
       "one stays)\n",
       "MISC", "MerchantPass"},
      {{"02000002", "0024"}, "  2 02000002 Source Nii                     \"0024\" (skipped: Source Nii takes 2 to 3 "
       "characters)\n", "MISC", "SourceNii"},
      {{"03000019", "0123456789012345"}, "  3 03000019 Tel Number1                    \"0123456789012345\" (skipped: "
       "longer than the 15 characters its setting holds)\n", "PSTN", "PhoneNumber1"},
      {{"01000001", "123456789"}, "  4 01000001 MerchantNo                     \"123456789\" (traced only)\n", nullptr,
       nullptr},
      {{"09999999", "x"}, "  5 09999999 ?                              \"x\" (unknown label: ignored)\n", nullptr,
       nullptr},
      {{"03000001", "10.0.0.1\n[MISC]"}, nullptr, "LAN", "LanIp"},   // decoding stops here
      {{"01000014", "0"}, nullptr, "MenuControl", "SupportBillPayment"},
  };
  std::vector<tms::Param> params;
  for (const Entry& e : entries) params.push_back(e.param);
  std::string file, reason;
  ASSERT_TRUE(tms::buildParamFile(params, file, reason)) << reason;
  paytest::TempDir dir("paytool-decode");
  const std::string path = dir / "TmsDownAppParam";
  std::ofstream(path, std::ios::binary) << file;

  paytest::ToolRun decode = paytest::paytool({"tms", "decode", path});
  ASSERT_EQ(decode.status, 0) << decode.all();
  std::string expected = path + ": " + std::to_string(file.size()) + " bytes, 8 entries declared\n";
  for (const Entry& e : entries)
    if (e.line) expected += e.line;
  expected += "decoding stops: entry 6 has a value holding the control byte 0x0A\n";
  EXPECT_EQ(decode.out, expected);

  // The terminal, from its factory files, changes exactly the one entry paytool lists without a note.
  paytest::terminalRoot();
  for (const char* name : {"setting.ini", "mnginit.ini"})
    fs::copy_file(std::string(PAYTERM_SOURCE_DIR) + "/res/" + name, paytest::rootPath(std::string("mtd0/res/") + name),
                  fs::copy_options::overwrite_existing);
  std::vector<std::string> before;
  for (const Entry& e : entries) before.push_back(e.section ? key(e.section, e.settingKey) : "");
  ASSERT_EQ(ParseTmsParam(reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size())), 0);
  for (size_t i = 0; i < std::size(entries); ++i) {
    const Entry& e = entries[i];
    if (!e.section) continue;
    const bool applied = i == 0;
    EXPECT_EQ(key(e.section, e.settingKey), applied ? e.param.value : before[i]) << e.param.label;
  }
}

}  // namespace
