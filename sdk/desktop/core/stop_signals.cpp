// The stop-signal watcher. The signals stay blocked in every thread; the watcher takes them with
// sigwait, so the power-off runs as ordinary code.
#include "core/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "core/terminal.h"

namespace termsdk {
namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void blockStopSignals() {
  sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void watchStopSignals() {
  std::thread([] {
    sigset_t set = stopSignals();
    int signalNumber = 0;
    while (sigwait(&set, &signalNumber) != 0) {
    }
    stopTerminalOnSignal(signalNumber);
  }).detach();   // it ends the process; nothing waits for it
}

}  // namespace termsdk
