// Staff passwords: the one password dialog the four staff menus share, where each expected
// password comes from, the guards in front of the menus (the support guard with its lockout) and
// the merchant and supervisor password changes. No password, typed or expected, reaches the
// trace in clear.
#ifndef PAYTERM_SECURITY_PASSWORDS_H
#define PAYTERM_SECURITY_PASSWORDS_H

#include <cstddef>

#define SUPPORT_PASSWORD "57094"
#define PASSWORD_WRONG 1000            // checkPassword: the typed password differs
#define PASSWORD_MIN_LENGTH 4
#define PASSWORD_MAX_LENGTH 8          // what a password change admits, and so what is checked
#define MANAGER_PASSWORD_SIZE 8        // six characters and the terminator, with room to spare
#define SUPPORT_LOCK_TEXT_LENGTH 12    // YYMMDDhhmmss
#define SUPPORT_MAX_FAILURES 3         // wrong support passwords counted before the lock

// True for a text the password dialog can produce: PASSWORD_MIN_LENGTH to PASSWORD_MAX_LENGTH
// digits. A merchant or supervisor password set from elsewhere must pass it, or its menu could
// never be opened again.
bool passwordCanBeTyped(const char* text);

// Removes tab, line feed, vertical tab, form feed, carriage return and space from both ends, in
// place.
void trimPassword(char* text);

// Asks for a password under the title message and compares it, both sides trimmed, with
// expected: 0 equal, PASSWORD_WRONG different, the dialog's result (-1) on cancel or time-out.
// expectedLength is traced only.
int checkPassword(int titleMessage, const char* expected, int expectedLength);

// The manager password of this moment: with serialAndDay false the last two characters of the
// serial number, the month and the hour (24-hour); with it true the last four characters and the
// day of the month. dateTime is year, month, day, hour, minute, second. out holds
// MANAGER_PASSWORD_SIZE bytes.
void managerPasswordAt(const char* serialNumber, const int* dateTime, bool serialAndDay, char* out);
// The same from the terminal clock, by the formula of the release this program was built as.
int getManagerPassTELM(const char* serialNumber, char* out);

// The guards in front of the staff menus: 0 when the menu may run, otherwise what checkPassword
// or the lock answered (-1 cancel, time-out or locked; PASSWORD_WRONG).
int checkMerchantPassword();
int checkSupervisorPassword();
int checkManagerPassword();
// Re-reads setting.ini, honours and clears the lock, counts wrong passwords and sets the lock one
// hour ahead once the count stands at SUPPORT_MAX_FAILURES. A right password clears both.
int checkSupportPassword();

// True when the lock is a 12-digit date-time later than now (also 12 digits): the support menu
// stays shut.
bool supportLockActive(const char* lock, const char* now);

// Password changes: the result of writing the new password, or -3 (first entry cancelled), -4
// (second entry cancelled), -5 (the entries differ).
int merchantChangePass();
int supervisorMenuChangePass();

#endif
