// Result codes and basic types shared by every SDK family.
#ifndef PAYTERM_SDK_BASE_H
#define PAYTERM_SDK_BASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define SDK_EXTERN_C_BEGIN extern "C" {
#define SDK_EXTERN_C_END }
#else
#define SDK_EXTERN_C_BEGIN
#define SDK_EXTERN_C_END
#endif

// Every SDK operation reports success as SDK_OK (1). Failures are negative.
#define SDK_OK 1
#define SDK_EQU 0          // "nothing happened" answers (no key, no card yet, timer still running)
#define SDK_ERR (-1)       // the operation failed or the family is not available
#define SDK_PARA_ERR (-2)  // an argument was refused (null pointer, out-of-range index, bad length)
#define SDK_TIME_OUT (-3)  // the operation waited for its whole time-out
#define SDK_ESC (-4)       // the user cancelled
#define SDK_NOT_SUPPORTED (-5)

#endif
