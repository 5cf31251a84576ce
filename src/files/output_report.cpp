// SPDX-License-Identifier: MIT
#include "files/output_report.h"

#include <cstdio>

namespace tumbrill {

void OutputReport::failed(const std::string& message) {
    if (tell_) {
        tell_(message);
    } else {
        std::fprintf(stderr, "tumbrill: %s\n", message.c_str());
    }
    // Stored before the throw below, so anyFailed() is already true when OutputFailed reaches a
    // handler.
    failures_.push_back(message);
    if (endRunAtOnce_) throw OutputFailed{};
}

void OutputReport::repeat() const {
    if (endRunAtOnce_) return;  // the run ended at the report
    // Goes to stderr even when tell_ is set, in the order the failures happened.
    for (const std::string& message : failures_) std::fprintf(stderr, "tumbrill: %s\n", message.c_str());
}

}  // namespace tumbrill
