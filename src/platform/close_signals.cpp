// SPDX-License-Identifier: MIT
#include "platform/close_signals.h"

#include <signal.h>

#include <csignal>

namespace tumbrill {
namespace {

// Signal handlers here only set a flag that is never cleared; HeadlessPlatform::advanceTo reads it
// through closeSignalled() and throws CloseRequested from ordinary code.
volatile std::sig_atomic_t signalled = 0;

extern "C" void onCloseSignal(int) { signalled = 1; }

extern "C" void onBrokenPipe(int) {}

}  // namespace

void watchCloseSignals() {
    std::signal(SIGINT, onCloseSignal);
    std::signal(SIGTERM, onCloseSignal);
    std::signal(SIGHUP, onCloseSignal);  // the terminal closed
}

bool closeSignalled() { return signalled != 0; }

void catchBrokenPipes() {
    struct sigaction action = {};
    // Exec resets a handled signal to its default, whereas SIG_IGN would be inherited.
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace tumbrill
