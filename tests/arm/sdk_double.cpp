// The SDK as far as the ARM unit tests need it: the trace writes to standard error, and nothing
// else of the terminal is there.
#include <sdk.h>

#include <cstdarg>
#include <cstdio>
