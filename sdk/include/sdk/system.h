// System and power: library loading, start-up, device identity, beeps and sounds, backlight,
// idle, battery, the few system commands the application may run, sleeps and timers.
#ifndef PAYTERM_SDK_SYSTEM_H
#define PAYTERM_SDK_SYSTEM_H

#include "base.h"

SDK_EXTERN_C_BEGIN

// Library loading. On the desktop there is nothing to load; each answers SDK_OK.
int sdkSysLoadDll(int reserved1, int reserved2);
int sdkExtLoadDll(int reserved1, int reserved2);
int sdkSysLoad3rdDll(int reserved1, int reserved2);
int sdkSysUnLoadDll(void);
int sdkExtUnLoadDll(void);
int sdkSysUnLoad3rdDll(void);

// Starts the SDK with the program's arguments. The desktop SDK reads its own options here
// (--root DIR, --headless, --time-scale N, --res DIR) and brings up the emulated terminal.
int sdkSysMain(int argc, char** argv);
// Application parameters (a small byte block); kept, not interpreted.
int sdkSysInitParam(const unsigned char* params, int length);
// Ends the SDK: stops the front-end and releases the devices.
int sdkSysAppQuit(void);

// Device identity. The model text is at most 63 characters; the serial number at most 63.
int sdkSysGetMachineModel(char* out);
int sdkReadPosSn(char* out);
// The application directory, ending with '/', as a terminal path (e.g. "/mtd0/app/").
int sdkSysGetCurAppDir(char* out);
// Characters of the default font that fit on one screen row.
int sdkSysGetMaxLetterPerLine(void);

// Colours: the 16-bit (RGB565) value of a palette index. 0 black, 1 white, 2 red, 3 green, 4 blue,
// 5 yellow, 6 grey, 7 white background.
unsigned int sdkSysGetColorValue(int index);

// Multi-language screen output: line mode and row height, and the output set-up.
int sdkSysMultiSetLineMode(int mode, int fontSize, int rowHeight, int reserved);
int sdkSysMultiLangInit(int codePage, int mode);

// Sound and light.
#define SDK_SYS_TO_PINPAD 0
#define SDK_SYS_TO_SPEAKER 1
int sdkSysSetVolume(int target, int level);
int sdkSysBeep(int kind);                // 0 ok beep, 1 error beep
int sdkSysEnableBeep(int enable);
int sdkSysPlaySoundFile(const char* path, int volume);
int sdkSysBlackLightOn(void);
int sdkSysSetLcdContrast(int level);     // 0 dim .. 4 full

// Power. Battery state: 0 to 4 charge level, -1 low, -2 failing (the terminal must shut down);
// on external power a full battery (level 4) reports 99.
int sdkSysEnterIdle(int screenOff, int wakeOnKey);
int sdkSysGetBatteryStateAndControl(void);
int sdkSysIsExPower(void);               // 1 when external power is present, else 0

// System commands: "reboot", "halt", "cp A B", "mv A B", "rm PATH", "mkdir PATH". Paths are terminal paths;
// nothing is ever handed to a shell. Returns SDK_OK, SDK_PARA_ERR for a refused command, SDK_ERR
// when it failed. result, when not null, receives the command's own status (0 success).
int sdkSysCmd(const char* command, int* result);

// Sleeps and timers; every duration is divided by the desktop's time scale.
void sdkmSleep(int ms);
// A timer is the moment it was taken; sdkTimerIsEnd tells whether ms have passed since.
unsigned int sdkTimerGetId(void);
int sdkTimerIsEnd(unsigned int timerId, unsigned int ms);   // 1 when ended, 0 when still running

SDK_EXTERN_C_END

#endif
