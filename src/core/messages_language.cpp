// Where the message tables learn the current language. Until the settings record is connected
// here, the language is held locally and set through setMessageLanguage.
#include "core/messages.h"

#include <atomic>

namespace {
std::atomic<int> language{LANGUAGE_PERSIAN};
}

void setMessageLanguage(int value) { language = value; }

int currentLanguage(void) { return language == LANGUAGE_ENGLISH ? LANGUAGE_ENGLISH : LANGUAGE_PERSIAN; }
