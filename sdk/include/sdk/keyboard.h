// The keypad, the touch screen and the SDK's line editor.
#ifndef PAYTERM_SDK_KEYBOARD_H
#define PAYTERM_SDK_KEYBOARD_H

#include "base.h"

SDK_EXTERN_C_BEGIN

// Key codes. Digit keys report their ASCII codes '0' to '9'.
#define SDK_KEY_ENTER 1
#define SDK_KEY_ESC 2
#define SDK_KEY_UP 4
#define SDK_KEY_DOWN 5
#define SDK_KEY_F6 6
#define SDK_KEY_F7 7
#define SDK_KEY_CLEAR 10
#define SDK_KEY_F1 15
#define SDK_KEY_BACKSPACE 17
#define SDK_KEY_ALL_MASK 0x7FFFFFFF

// Drops every key waiting in the queue.
int sdkKbKeyFlush(void);
// Waits up to timeoutMs (terminal time; 0 only looks) for a key whose code's bit is in mask
// (codes of 31 and above always pass). Returns the key code, or 0 when none came.
int sdkKbWaitKey(unsigned int mask, int timeoutMs);

// The line editor's mode words (they may be combined).
#define SDK_MMI_NUMBER 0x01      // digits only
#define SDK_MMI_PWD 0x80         // shown masked, one '*' per character
#define SDK_MMI_LETTER 0x08      // digits and letters by repeated presses (with SDK_MMI_PWD: a pass phrase)
#define SDK_MMI_NAME 0x4000      // letters by repeated presses, digits, blank and a few signs

// Called after every key with the text as it should be shown (masked in the password modes), the
// display row and the caller's context. It may shorten the text in the editor: see text below.
typedef int (*SdkScanfDisplay)(char* text, int row, void* context);

// The line editor. buffer[0] is the length, buffer[1..] the characters (the buffer holds
// maxLength + 2 bytes at least); a non-empty buffer is the starting text. Edits until Enter with
// at least minLength characters (SDK_OK, the buffer holds the result), Cancel (SDK_ESC), or
// timeoutMs without a key (SDK_TIME_OUT). The display callback receives, for the numeric and
// name modes, the editor's own text: when it shortens it (removing leading zeros), the editor
// takes the shortened text over. mode2 is the mode for the displayed text (masking); 0 takes mode.
int sdkKbGetScanfEx(int timeoutMs, unsigned char* buffer, int minLength, int maxLength,
                    unsigned int mode, int row, SdkScanfDisplay display, void* context,
                    unsigned int mode2);

// Touch screen. While open, touches inside a registered rectangle are reported as its key code
// through sdkTsGetKeyValue; touches elsewhere give SDK_EQU.
typedef struct {
  int left, top, right, bottom;  // inclusive
} SdkTsRect;
int sdkTsOpen(void);
int sdkTsClose(void);
int sdkTsFlush(void);
int sdkTsAddKeyMap(const SdkTsRect* rect, int keyCode);
int sdkTsFreeKeyMap(void);
// Returns the key code of the oldest waiting touch, or SDK_EQU when there is none (or it fell
// outside every registered rectangle).
int sdkTsGetKeyValue(void);

SDK_EXTERN_C_END

#endif
