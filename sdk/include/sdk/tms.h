// The terminal-management client: downloads the parameter set into the application directory.
#ifndef PAYTERM_SDK_TMS_H
#define PAYTERM_SDK_TMS_H

#include "base.h"

SDK_EXTERN_C_BEGIN

// Runs one exchange with the management server named in mnglocal.ini and leaves the parameters in
// TmsDownAppParam in the application directory. message receives up to 127 characters: a few
// words on the outcome. SDK_OK when the parameters were written (or the server had none);
// SDK_ERR when the exchange failed, and then no parameter file, whole or partial, is left by it.
// showProgress non-zero: the SDK shows what it is doing on row 4.
int sdkSysTravelManage(int mode, int* kind, int showProgress, char* message);

SDK_EXTERN_C_END

#endif
