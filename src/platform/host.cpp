// SPDX-License-Identifier: MIT
#include "platform/host.h"

#include <cstdio>

namespace tumbrill {

// Default ways to reach the player, each a prefixed message on stderr; warnAll goes through the
// virtual warn, so an override of that gets the start's warnings too.
void Host::warn(const std::string& message) { std::fprintf(stderr, "tumbrill: %s\n", message.c_str()); }

void Host::warnAll(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) warn(message);
}

void Host::tellFatal(const std::string& message, const std::string& /*advice*/) {
    std::fprintf(stderr, "tumbrill: %s\n", message.c_str());
}

}  // namespace tumbrill
