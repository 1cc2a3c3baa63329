// What a staff password may be: the password dialog takes only digits, PASSWORD_MIN_LENGTH to
// PASSWORD_MAX_LENGTH of them, so any other text set as a password locks its menu for good.
#include <cstring>

#include "security/passwords.h"

bool passwordCanBeTyped(const char* text) {
  if (!text) return false;
  size_t length = std::strlen(text);
  if (length < PASSWORD_MIN_LENGTH || length > PASSWORD_MAX_LENGTH) return false;
  for (size_t i = 0; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}
