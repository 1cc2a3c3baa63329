// The two message tables and their loading. Each entry holds a Persian and an English text of at
// most MESSAGE_TEXT_SIZE - 1 bytes; a longer text in a file is cut on a character boundary.
#include "core/text_field.h"
#include "core/messages.h"

#include <sdk.h>

#include <cstdlib>
#include <cstring>
#include "trace/trace.h"


namespace {

struct MessageEntry {
  char text[2][MESSAGE_TEXT_SIZE];  // [0] Persian, [1] English
};

MessageEntry uiMessages[UI_MESSAGE_COUNT];
MessageEntry rcMessages[RC_MESSAGE_COUNT];

// Copies at most MESSAGE_TEXT_SIZE - 1 bytes, never splitting a UTF-8 character.
void copyText(char* target, const char* text) { copyTextField(target, MESSAGE_TEXT_SIZE, text); }

// A section name is a message number only when it is all decimal digits ("051" is 51); anything
// else would otherwise land on entry 0.
int sectionNumber(const char* name) {
  if (!name[0] || strnlen(name, 10) > 9) return -1;
  for (const char* p = name; *p; ++p)
    if (*p < '0' || *p > '9') return -1;
  return std::atoi(name);
}

int readMessageFile(const char* path, MessageEntry* table, int count) {
  std::memset(table, 0, sizeof(MessageEntry) * count);
  SdkIni* ini = sdkIniLoad(path);
  if (!ini) {
    TRACE("cannot open %s", path);
    return -1;
  }
  int sections = sdkIniGetSectionNum(ini);
  int loaded = 0;
  for (int i = 0; i < sections; ++i) {
    char name[SDK_INI_NAME_MAX] = {0};
    if (sdkIniGetSectionName(ini, i, name) < 0) continue;
    int number = sectionNumber(name);
    if (number < 0 || number >= count) {
      TRACE("%s: section [%s] ignored", path, name);
      continue;
    }
    static const char* const kKeys[2] = {"Farsi", "English"};
    for (int language = 0; language < 2; ++language) {
      char value[SDK_INI_VALUE_MAX] = {0};
      sdkIniGetKeyValue(ini, name, kKeys[language], value);
      value[SDK_INI_VALUE_MAX - 1] = '\0';
      copyText(table[number].text[language], value);
    }
    ++loaded;
  }
  sdkIniClose(ini);
  TRACE("%s: %d messages", path, loaded);
  return 0;
}

int languageHalf(int language) { return language == LANGUAGE_ENGLISH ? 1 : 0; }

}  // namespace

int readRcMsgFile(void) { return readMessageFile(RC_MESSAGE_FILE, rcMessages, RC_MESSAGE_COUNT); }

int readUiMsgFile(void) { return readMessageFile(UI_MESSAGE_FILE, uiMessages, UI_MESSAGE_COUNT); }

int getUiMessageIn(int number, int language, char* out) {
  if (!out) return -1;
  if (number < 0 || number >= UI_MESSAGE_COUNT) {
    TRACE("no UI message %d", number);
    out[0] = '\0';
    return -1;
  }
  std::memcpy(out, uiMessages[number].text[languageHalf(language)], MESSAGE_TEXT_SIZE);
  return 0;
}

int getUiMessage(int number, char* out) { return getUiMessageIn(number, currentLanguage(), out); }

int getRcMessage(int code, char* out) {
  if (!out) return -1;
  if (code < 0 || code >= RC_MESSAGE_COUNT) {
    out[0] = '\0';
    return -1;
  }
  std::memcpy(out, rcMessages[code].text[languageHalf(currentLanguage())], MESSAGE_TEXT_SIZE);
  return 0;
}

char* getUiMessageCopy(int number) {
  char* copy = static_cast<char*>(std::calloc(MESSAGE_COPY_SIZE, 1));
  if (!copy) return nullptr;
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(number, text);
  copyTextField(copy, MESSAGE_COPY_SIZE, text);
  return copy;
}

int setComposedMessage(const char* persian, const char* english) {
  copyText(uiMessages[UI_MESSAGE_COMPOSED].text[0], persian ? persian : "");
  copyText(uiMessages[UI_MESSAGE_COMPOSED].text[1], english ? english : "");
  return UI_MESSAGE_COMPOSED;
}
