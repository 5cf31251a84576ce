// SPDX-License-Identifier: MIT
#include "files/printable.h"

#include <cstdio>

namespace tumbrill {

std::string printable(std::string_view text, size_t limit) {
    std::string shown;
    size_t characters = 0;
    for (unsigned char c : text) {
        // Counts input bytes, not the characters escapes expand to; text of exactly `limit` bytes
        // is returned without dots.
        if (characters == limit) return shown + "...";
        ++characters;
        if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\\') {
            // Doubled so that it cannot pass for an escape.
            shown += "\\\\";
        } else if (c < 32 || c > 126) {
            // Four characters and the terminating zero: byte 7 becomes \x07.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace tumbrill
