// Input dialogs: every value a person types (amounts, numbers, passwords, names, the Wi-Fi pass
// phrase, IP addresses, times and dates). Each dialog owns one row: a framed input box on it, the
// text as it is typed (Persian digits in Persian), and the key-hint bar at the foot. The caller
// draws the title and the prompt first. Time-outs and cancels are results; no dialog shows a
// message of its own.
#ifndef PAYTERM_UI_DIALOGS_H
#define PAYTERM_UI_DIALOGS_H

// The wait handed to the line editor, whatever the caller asks for.
#define DIALOG_TIMEOUT_MS 30000
// The key-loop editors: the whole edit may last this long, key presses notwithstanding.
#define EDIT_TIMEOUT_MS 45000
// out of editIpAddress, editTime and editDate holds this many bytes (the longest text, an IP
// address, has 15 characters).
#define EDIT_TEXT_SIZE 16
// out of getDateTimeFromUser: "1403/05/20-23:59:59".
#define DATE_TIME_TEXT_SIZE 20

// Line-editor dialogs, called as (row, minimum length, maximum length, time-out, ...). Every
// output buffer holds at least max + 1 bytes; at most max characters are written.
// text: the current value in, the confirmed one out. 0 confirmed, -1 cancel or time-out.
int getNumbers(int row, int minLength, int maxLength, int timeoutMs, char* text, int keepZero);
// amount: the confirmed digits, without separators. 0; -2 for a confirmed amount of zero; -1.
int getPrice(int row, int minLength, int maxLength, int timeoutMs, char* amount);
// 1 confirmed (out and *outLength set), -1 otherwise.
int getPass(int row, int minLength, int maxLength, int timeoutMs, char* out, int* outLength);
// Letters by repeated presses. 0 confirmed, -1 otherwise.
int getName(int row, int minLength, int maxLength, int timeoutMs, char* out);
// Starts from the first length characters of text (when length > 0). 0 confirmed, -1 otherwise.
int getWiFiPass(int row, int minLength, int maxLength, int timeoutMs, char* text, int length);

// The display callbacks the line editor calls after every key (1, or -1 without a text).
int getNumbersCallbackFunctionWithZero(char* text, int row, void* context);
int getNumbersCallbackFunctionWithoutZero(char* text, int row, void* context);
int getPriceCallbackFunction(char* text, int row, void* context);
int getPassCallbackFunction(char* text, int row, void* context);
int getWiFiPassCallbackFunction(char* text, int row, void* context);
int getNameCallbackFunction(char* text, int row, void* context);

// Key-loop editors on a row: 0 on Enter (out holds the text), -1 on Cancel; after 45 s -2
// (address, time) or -1 (date).
int editIpAddress(int row, const char* current, char* out);
int editTime(int row, const char* current, char* out);
int editDate(int row, const char* current, char* out);

// A date and then a time: kind 0 proposes 00:00:00, 1 23:59:59, any other the current time. out
// receives the date, "-" and the time. Returns the result of the editor that ended the dialog.
int getDateTimeFromUser(int kind, int titleMessage, int dateMessage, int timeMessage, char* out);

// The drawing step of the key-loop editors: 1, or -1 without a text.
int showInputData(const char* text, int row);

// The editors' key rules, one key on a work text (of at most EDIT_TEXT_SIZE - 1 characters):
// a digit is added when the rules admit it (the separator first when due), Backspace removes.
enum EditKind { EDIT_IP_ADDRESS, EDIT_TIME, EDIT_DATE };
void applyEditKey(EditKind kind, char* text, int key);

#endif
