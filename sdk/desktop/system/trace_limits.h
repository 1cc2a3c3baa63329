// How much trace the emulated terminal keeps: trace.log up to this size, and the one before it as
// trace.log.1. Two files of this size are all the trace ever takes of the terminal's storage.
#ifndef TERMSDK_SYSTEM_TRACE_LIMITS_H
#define TERMSDK_SYSTEM_TRACE_LIMITS_H

namespace termsdk {

constexpr long kTraceFileMaxBytes = 4L * 1024 * 1024;

}  // namespace termsdk

#endif
