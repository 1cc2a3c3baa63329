// Loading the message files and fetching texts by number and language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "terminal_root.h"

namespace {

void writeResource(const std::string& name, const std::string& text) {
  std::ofstream(paytest::rootPath("mtd0/res/" + name), std::ios::trunc) << text;
}

class MessageTables : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    setting.Language = LANGUAGE_PERSIAN;
  }
  void TearDown() override { setting.Language = LANGUAGE_PERSIAN; }
  static std::string ui(int number, int language) {
    char out[MESSAGE_TEXT_SIZE];
    getUiMessageIn(number, language, out);
    return out;
  }
  static std::string rc(int code) {
    char out[MESSAGE_TEXT_SIZE];
    getRcMessage(code, out);
    return out;
  }
};

// Sections are named by decimal number, leading zeros allowed, and fill entries 0 to 350. A
// section past that range, negative or not wholly numeric is dropped, so "[12x]" must leave entry
// 12 empty rather than fill it.
TEST_F(MessageTables, SectionsFillTheirEntries) {
  writeResource("uimsg.ini",
                "[0]\nFarsi=مبلغ\nEnglish=Amount\n"
                "[051]\nFarsi=کارمزد\nEnglish=Fee\n"        // leading zeros: entry 51
                "[61]\nFarsi=موفق\n"                         // no English key
                "[350]\nFarsi=تایید\nEnglish=Confirm reset\n"
                "[351]\nFarsi=خارج\nEnglish=Outside\n"      // past the table: ignored
                "[-1]\nEnglish=Negative\n"
                "[abc]\nEnglish=Not a number\n"             // must not land on entry 0
                "[12x]\nEnglish=Not a number either\n");
  ASSERT_EQ(readUiMsgFile(), 0);
  EXPECT_EQ(ui(0, LANGUAGE_PERSIAN), "مبلغ");
  EXPECT_EQ(ui(0, LANGUAGE_ENGLISH), "Amount");
  EXPECT_EQ(ui(51, LANGUAGE_ENGLISH), "Fee");
  EXPECT_EQ(ui(61, LANGUAGE_PERSIAN), "موفق");
  EXPECT_EQ(ui(61, LANGUAGE_ENGLISH), "");
  EXPECT_EQ(ui(350, LANGUAGE_ENGLISH), "Confirm reset");
  EXPECT_EQ(ui(12, LANGUAGE_ENGLISH), "");

  // The buffer starts with text, so the test shows that a failed lookup clears it rather than
  // leaving the old text behind.
  char out[MESSAGE_TEXT_SIZE] = "left over";
  EXPECT_EQ(getUiMessageIn(351, LANGUAGE_ENGLISH, out), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(getUiMessage(-1, out), -1);

  setting.Language = LANGUAGE_ENGLISH;
  getUiMessage(51, out);
  EXPECT_STREQ(out, "Fee");
  setting.Language = 7;  // an unknown language reads as Persian
  getUiMessage(51, out);
  EXPECT_STREQ(out, "کارمزد");
}

TEST_F(MessageTables, ReloadingForgetsRemovedMessagesAndAMissingFileLeavesEmptyTexts) {
  // The response-code table runs from 0 to 99, so "[100]" is ignored while "[99]" is kept.
  writeResource("rcmsg.ini", "[51]\nFarsi=موجودی کافی نیست\nEnglish=Insufficient funds\n[99]\nEnglish=Last\n[100]\nEnglish=Ignored\n");
  ASSERT_EQ(readRcMsgFile(), 0);
  setting.Language = LANGUAGE_ENGLISH;
  EXPECT_EQ(rc(51), "Insufficient funds");
  EXPECT_EQ(rc(99), "Last");
  EXPECT_EQ(rc(100), "");
  // Reloading after the file is gone clears the table: a text loaded earlier does not survive the
  // reload.
  std::remove(paytest::rootPath("mtd0/res/rcmsg.ini").c_str());
  readRcMsgFile();
  EXPECT_EQ(rc(51), "");
}

TEST_F(MessageTables, LongTextsAreCutOnACharacterBoundary) {
  std::string persian;
  for (int i = 0; i < 100; ++i) persian += "ت";  // two bytes each, 200 bytes
  std::string english(300, 'x');
  writeResource("uimsg.ini", "[3]\nFarsi=" + persian + "\nEnglish=" + english + "\n");
  ASSERT_EQ(readUiMsgFile(), 0);
  // Two-byte characters are cut whole: the Persian text keeps 126 bytes, while the one-byte
  // English text fills the buffer up to its terminator.
  EXPECT_EQ(ui(3, LANGUAGE_PERSIAN), persian.substr(0, 126));
  EXPECT_EQ(ui(3, LANGUAGE_ENGLISH), english.substr(0, MESSAGE_TEXT_SIZE - 1));

  // The 100-byte copy keeps at most 99 bytes, also whole characters only.
  std::unique_ptr<char, decltype(&std::free)> copy(getUiMessageCopy(3), &std::free);
  ASSERT_NE(copy, nullptr);
  // 98 bytes are 49 whole characters, since a 99th byte would split the fiftieth.
  EXPECT_EQ(std::string(copy.get()), persian.substr(0, 98));
  // The byte at index 99 of the copy is a terminator too.
  EXPECT_EQ(copy.get()[99], '\0');
  setting.Language = LANGUAGE_ENGLISH;
  copy.reset(getUiMessageCopy(3));
  EXPECT_EQ(std::string(copy.get()), english.substr(0, 99));
  // A number past the table gives an empty string, not a null pointer.
  copy.reset(getUiMessageCopy(999));
  EXPECT_STREQ(copy.get(), "");
}

// setComposedMessage writes into entry 251 and returns that number; its texts replace whatever the
// file put there. A null Persian text empties that language, and an overlong English text is cut
// like any loaded text.
TEST_F(MessageTables, ComposedBalanceItemReplacesTheFileText) {
  writeResource("uimsg.ini", "[251]\nFarsi=از فایل\nEnglish=From the file\n");
  ASSERT_EQ(readUiMsgFile(), 0);
  EXPECT_EQ(setComposedMessage("مانده - کارمزد ۱٬۰۰۰ ریال", "Balance - Fee 1,000 Rial"), 251);
  EXPECT_EQ(ui(251, LANGUAGE_PERSIAN), "مانده - کارمزد ۱٬۰۰۰ ریال");
  EXPECT_EQ(ui(251, LANGUAGE_ENGLISH), "Balance - Fee 1,000 Rial");
  setComposedMessage(nullptr, std::string(200, 'y').c_str());
  EXPECT_EQ(ui(251, LANGUAGE_PERSIAN), "");
  EXPECT_EQ(ui(251, LANGUAGE_ENGLISH).size(), static_cast<size_t>(MESSAGE_TEXT_SIZE - 1));
}

}  // namespace
