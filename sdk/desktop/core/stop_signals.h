// SIGTERM and SIGINT switch the emulated terminal off cleanly (front-ends stopped, database
// closed, control socket removed, exit status 0), from one watcher thread: the clean-up takes
// locks and joins threads, which a signal handler may not.
#ifndef TERMSDK_CORE_STOP_SIGNALS_H
#define TERMSDK_CORE_STOP_SIGNALS_H

namespace termsdk {

// Blocks the signals in the calling thread; call before any thread is started so that all of
// them inherit the mask.
void blockStopSignals();
// Starts the watcher thread.
void watchStopSignals();

}  // namespace termsdk

#endif
