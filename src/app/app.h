// The application's entry, bring-up and idle loop.
#ifndef PAYTERM_APP_APP_H
#define PAYTERM_APP_APP_H

#include "comm/comm.h"

// Idle-screen results (splashMenu) dispatched by splashMenuAction.
#define SPLASH_CARD 0
#define SPLASH_F1 1000
#define SPLASH_KEY6 2000
#define SPLASH_KEY7 3000
#define SPLASH_CLEAR 4000
#define SPLASH_ESC 5000
#define SPLASH_UP 6000
#define SPLASH_DOWN 7000

extern int splashMenuInterval;   // whole idle minutes since the last key or card
extern int splashPictureIndex;   // the next idle picture
extern char machineModel[64];    // as the SDK reports it
extern int imageInitResult;      // sdk3rdImageInit at start-up

// Loads the SDK, sets up the trace and runs AppMain; returns only when AppMain does.
int runProgram(int argc, char** argv);
// Bring-up once, then the idle loop for ever.
void AppMain();
int loadDevice();
int splashMenu();
void drawSplash();
int splashMenuAction(int code);
int reservedMenu();
int turnoffMenu();
int cancelMenu();
int upMenu();
int downMenu();
int sdkReadPosSerialNo(char* out);
int dbRemoveExtraTransactions();

#endif
