// The front-ends the emulated terminal can run with. startTerminal() calls startFrontEnds() once
// the root is ready; haltTerminal() and rebootTerminal() call stopFrontEnds().
#ifndef TERMSDK_CORE_FRONTEND_H
#define TERMSDK_CORE_FRONTEND_H

namespace termsdk {

void startFrontEnds();
void stopFrontEnds();

// After a halt: a front-end with a power button keeps showing the terminal switched off until the
// button is pressed (true: the terminal starts again) or the front-end is closed (false). false at
// once when no front-end offers one. cancelPowerOnWait() ends the wait (false), for a signal.
bool waitForPowerOn();
void cancelPowerOnWait();

}  // namespace termsdk

#endif
