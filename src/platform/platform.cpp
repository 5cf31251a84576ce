// SPDX-License-Identifier: MIT
#include "platform/platform.h"

#include <cstdio>

namespace tumbrill {

// Writes the default messages to stderr; warnAll() goes through the virtual warn(), so a back end
// that overrides warn() alone receives each start warning as well.
void Platform::warn(const std::string& message) { std::fprintf(stderr, "tumbrill: %s\n", message.c_str()); }

void Platform::warnAll(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) warn(message);
}

void Platform::tellFatal(const std::string& message, const std::string& /*advice*/) {
    std::fprintf(stderr, "tumbrill: %s\n", message.c_str());
}

}  // namespace tumbrill
