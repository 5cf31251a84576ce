// SPDX-License-Identifier: MIT
#include "platform/close_signals.h"

#include <csignal>

namespace tumbrill {
namespace {

volatile std::sig_atomic_t signalled = 0;

extern "C" void onCloseSignal(int) { signalled = 1; }

}  // namespace

void watchCloseSignals() {
    std::signal(SIGINT, onCloseSignal);
    std::signal(SIGTERM, onCloseSignal);
    std::signal(SIGHUP, onCloseSignal);  // the terminal closed
}

bool closeSignalled() { return signalled != 0; }

}  // namespace tumbrill
