// Where the message tables learn the current language: the settings record's Language (0 Persian,
// 1 English), so that a language change written to the settings takes effect on the next text.
#include "core/messages.h"
#include "core/settings.h"

void setMessageLanguage(int value) { setting.Language = value; }

int currentLanguage(void) { return setting.Language == LANGUAGE_ENGLISH ? LANGUAGE_ENGLISH : LANGUAGE_PERSIAN; }
