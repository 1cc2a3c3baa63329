// The password resets of the staff menus: a list of reset items, each confirmed on its own screen
// before its keys are written back to their factory values. The manager offers every item, the
// support engineer the merchant and supervisor passwords only.
#ifndef PAYTERM_MENUS_PASSWORD_RESET_H
#define PAYTERM_MENUS_PASSWORD_RESET_H

#define PASSWORD_RESET_MAX_KEYS 2

// One key of MISC and the value a reset writes into it.
struct PasswordResetKey {
  const char* key;
  const char* value;
};

// One row of the reset list: its label, the title of its confirmation screen and the keys it
// writes (the unused slots are null).
struct PasswordResetItem {
  int labelMessage;
  int titleMessage;
  PasswordResetKey keys[PASSWORD_RESET_MAX_KEYS];
};

extern const PasswordResetItem kMerchantPasswordReset;
extern const PasswordResetItem kSupervisorPasswordReset;
extern const PasswordResetItem kSupportLockReset;

// Shows the items as a list under the title; the chosen one asks for Enter (30 s) and then writes
// its keys and reloads the settings. 0 when written; the list's negative result when it was left
// (message 60); -1 when the confirmation was cancelled or timed out (message 60) or a write failed
// (message 62), with nothing written in the first case.
int resetPasswords(int titleMessage, const PasswordResetItem* items, int count);

#endif
