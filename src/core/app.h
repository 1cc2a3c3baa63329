// The application's entry, bring-up and idle loop.
#ifndef PAYTERM_CORE_APP_H
#define PAYTERM_CORE_APP_H

// Loads the SDK, sets up the trace and runs AppMain; returns only when AppMain does.
int runProgram(int argc, char** argv);
// Bring-up once, then the idle loop for ever.
void AppMain();

#endif
