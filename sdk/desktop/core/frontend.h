// The front-ends the emulated terminal can run with. startTerminal() calls startFrontEnds() once
// the root is ready; haltTerminal() and rebootTerminal() call stopFrontEnds().
#ifndef TERMSDK_CORE_FRONTEND_H
#define TERMSDK_CORE_FRONTEND_H

namespace termsdk {

void startFrontEnds();
void stopFrontEnds();

}  // namespace termsdk

#endif
