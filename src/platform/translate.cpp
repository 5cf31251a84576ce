// SPDX-License-Identifier: MIT
#include "platform/translate.h"

namespace tumbrill {

// Puts numbered parts into a message in one pass from left to right; fill() first looks the
// message up in the translations, then both share put().
std::string fill(const char* english, const std::vector<std::string>& parts) { return put(_(english), parts); }

std::string put(const std::string& pattern, const std::vector<std::string>& part) {
    std::string text;
    for (size_t at = 0; at < pattern.size(); ++at) {
        size_t close = pattern.find('}', at);
        if (pattern[at] == '{' && close != std::string::npos && close > at + 1 && close - at <= 3) {
            size_t n = 0;
            bool digits = true;
            for (size_t i = at + 1; i < close; ++i) {
                digits = digits && pattern[i] >= '0' && pattern[i] <= '9';
                n = n * 10 + static_cast<size_t>(pattern[i] - '0');
            }
            // A number outside the parts, such as {0}, stays in the text as written.
            if (digits && n >= 1 && n <= part.size()) {
                text += part[n - 1];
                // Resumes after the brace, so braces inside an inserted part are not expanded.
                at = close;
                continue;
            }
        }
        text += pattern[at];
    }
    return text;
}

}  // namespace tumbrill
