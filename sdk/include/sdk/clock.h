// The real-time clock: six BCD bytes, year within the century, month, day, hour, minute, second.
#ifndef PAYTERM_SDK_CLOCK_H
#define PAYTERM_SDK_CLOCK_H

#include "base.h"

SDK_EXTERN_C_BEGIN

int sdkGetRtc(unsigned char* bcd6);
// Refuses (SDK_PARA_ERR) a value that is not a valid BCD date-time.
int sdkSetRtc(const unsigned char* bcd6);

SDK_EXTERN_C_END

#endif
