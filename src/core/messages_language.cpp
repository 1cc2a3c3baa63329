// Where the message tables learn the current language: the settings record.
#include "core/messages.h"
#include "core/settings.h"

int currentLanguage(void) {
  return setting.Language == LANGUAGE_ENGLISH ? LANGUAGE_ENGLISH : LANGUAGE_PERSIAN;
}
