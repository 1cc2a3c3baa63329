// The message files shipped in res/: complete in both languages and fit for a right-to-left row.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "ini/ini_file.h"
#include "terminal_root.h"

namespace {

// UI message numbers that nothing refers to; every other number up to 350 must have both texts.
const std::set<int> kUnused = {10,  14,  18,  31,  32,  38,  55,  59,  63,  89,  110,
                               134, 137, 142, 145, 147, 162, 173, 174, 187,
                               188, 195, 199, 205, 209, 212, 213, 253, 276, 288, 289, 290, 291, 292,
                               293, 294, 296, 297, 307, 320, 332, 340, 341, 342};

// Joins the build's PAYTERM_SOURCE_DIR with res/, so callers read the files as shipped in the
// source tree rather than the terminal root's copies.
std::string sourceFile(const char* name) { return std::string(PAYTERM_SOURCE_DIR) + "/res/" + name; }

class ResourceFiles : public ::testing::Test {
 protected:
  // Runs once for the whole suite: overwrites both message files in the terminal root's mtd0/res
  // with the shipped ones and loads them, so every test sees the shipped texts; a nonzero return
  // from either loader fails the setup.
  static void SetUpTestSuite() {
    namespace fs = std::filesystem;
    for (const char* name : {"uimsg.ini", "rcmsg.ini"})
      fs::copy_file(sourceFile(name), paytest::rootPath(std::string("mtd0/res/") + name),
                    fs::copy_options::overwrite_existing);
    ASSERT_EQ(readRcMsgFile(), 0);
    ASSERT_EQ(readUiMsgFile(), 0);
  }
  // Asks for a message in an explicit language instead of the one in setting.Language; the
  // returned string ends at the first NUL in the buffer.
  static std::string ui(int n, int language) {
    char out[MESSAGE_TEXT_SIZE];
    getUiMessageIn(n, language, out);
    return out;
  }
};

// Only ASCII letters and digits count, and every byte of a multibyte UTF-8 character is 0x80 or
// above, so Persian letters and Persian digits never match.
bool hasLatinOrDigit(const std::string& text) {
  for (unsigned char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return false;
}
// Arabic-script letters are encoded with lead bytes 0xD8 to 0xDB.
bool hasArabicScript(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0xD8 && c <= 0xDB) return true;
  return false;
}

// A Persian text passes only with at least one Arabic-script lead byte and no ASCII letter or
// digit, so an untranslated English word or a Western digit fails it; blanks and punctuation are
// allowed.
void checkPersian(const std::string& what, const std::string& text) {
  EXPECT_TRUE(hasArabicScript(text)) << what << ": " << text;
  EXPECT_FALSE(hasLatinOrDigit(text)) << what << ": " << text;
}

// Every number below UI_MESSAGE_COUNT that kUnused does not hold is checked; the English text only
// has to be non-empty, and message 5 is also compared byte for byte.
TEST_F(ResourceFiles, EveryUiMessageInUseHasBothTexts) {
  for (int n = 0; n < UI_MESSAGE_COUNT; ++n) {
    if (kUnused.count(n)) continue;
    checkPersian("UI " + std::to_string(n), ui(n, LANGUAGE_PERSIAN));
    EXPECT_FALSE(ui(n, LANGUAGE_ENGLISH).empty()) << "UI " << n;
  }
  EXPECT_EQ(ui(5, LANGUAGE_PERSIAN), "ریال");
}

// getRcMessage takes no language, so each pass sets the global language first; Persian is set
// again at the end so later tests start from the default.
TEST_F(ResourceFiles, EveryResponseCodeIsExplainedInBothLanguages) {
  for (int code = 0; code < RC_MESSAGE_COUNT; ++code) {
    for (int language : {LANGUAGE_PERSIAN, LANGUAGE_ENGLISH}) {
      setting.Language = language;
      char out[MESSAGE_TEXT_SIZE];
      getRcMessage(code, out);
      if (language == LANGUAGE_PERSIAN)
        checkPersian("code " + std::to_string(code), out);
      else
        EXPECT_STRNE(out, "") << "code " << code;
    }
  }
  setting.Language = LANGUAGE_PERSIAN;
}

// The loader cuts a text at 127 bytes; the shipped files must never rely on that.
TEST_F(ResourceFiles, NoTextIsCutWhenLoaded) {
  for (const char* name : {"uimsg.ini", "rcmsg.ini"}) {
    // Parses the source files themselves, not the loaded copies, so the check does not depend on
    // what the loader cuts.
    auto ini = termsdk::IniFile::load(sourceFile(name));
    EXPECT_TRUE(ini.malformedLines().empty()) << name;
    for (int i = 0; i < ini.sectionCount(); ++i) {
      const std::string& section = *ini.sectionName(i);
      for (const char* key : {"Farsi", "English"}) {
        auto value = ini.value(section, key);
        // ASSERT rather than EXPECT because the next step dereferences the value; every section
        // must carry both keys.
        ASSERT_TRUE(value.has_value()) << name << " [" << section << "] " << key;
        // Strictly less than MESSAGE_TEXT_SIZE, so one byte stays free for the terminator.
        EXPECT_LT(value->size(), static_cast<size_t>(MESSAGE_TEXT_SIZE)) << name << " " << section;
      }
    }
  }
}

}  // namespace
