// SPDX-License-Identifier: MIT
#include "cli/toml_depth.h"

#include <cctype>
#include <string>
#include <vector>

namespace tumbrill {
namespace {

// A [ or { of the value being read, and how deep the list or inline table
// itself is.
struct Open {
    char bracket;
    size_t depth;
};

// Where the scan stands: in a table header, in a key (at the start of a
// line or inside an inline table) or in a value.
struct Scan {
    size_t line = 1;
    size_t tableDepth = 0;  // of the table the last header named
    size_t keyBase = 0;     // how deep the table is that the key is read in
    size_t keyDots = 0;     // the dots of the header or key so far
    size_t valueDepth = 0;  // of the value or item being read
    bool inKey = true;
    bool inHeader = false;
    std::vector<Open> open;

    void startKey(size_t base) {
        inKey = true;
        keyBase = base;
        keyDots = 0;
    }

    // How deep the header part, key part or value that starts with `c` is;
    // brackets and commas only mark where one starts or ends.
    size_t depthOf(char c) const {
        if (inHeader) {
            if (c == '[' || c == ']') return 0;
            return keyDots + 1;
        }
        if (inKey) {
            if (c == '[' || c == '{' || c == ',' || c == '}') return 0;
            return keyBase + keyDots + 1;
        }
        if (c == ']' || c == '}' || c == ',') return 0;
        return valueDepth;
    }
};

// The index of the last character of the string that starts at `start`:
// its closing quotes, or the end of the text, or the last before the end of
// its line when a one-line string is not closed (the line's end is then
// read as every line's end is). Counts the lines a long string spans.
size_t endOfString(std::string_view text, size_t start, size_t& line) {
    const char quote = text[start];
    const size_t quotes = text.substr(start, 3) == std::string(3, quote) ? 3 : 1;
    const std::string_view closing = text.substr(start, quotes);
    size_t i = start + quotes;
    while (i < text.size() && text.substr(i, quotes) != closing) {
        if (text[i] == '\n' && quotes == 1) return i - 1;
        if (text[i] == '\n') ++line;
        // An escape: the next character is part of the string, unless it
        // ends the line (a long string's line may end in \).
        const bool escape = quote == '"' && text[i] == '\\';
        if (escape && i + 1 < text.size() && text[i + 1] != '\n') ++i;
        ++i;
    }
    return i + quotes - 1;
}

}  // namespace

size_t lineOfTooDeepKey(std::string_view text) {
    Scan scan;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!blank && c != '#' && scan.depthOf(c) > DEEPEST_KEY) return scan.line;
        if (c == '"' || c == '\'') {
            i = endOfString(text, i, scan.line);
        } else if (c == '#') {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (c == '\n') {
            ++scan.line;
            if (scan.open.empty()) {
                scan.startKey(scan.tableDepth);
                scan.inHeader = false;
            }
        } else if (scan.inHeader) {
            if (c == '.') ++scan.keyDots;
            if (c == ']') {
                scan.inHeader = false;
                scan.inKey = false;
                scan.tableDepth = scan.keyDots + 1;
            }
        } else if (c == '[' && scan.inKey && scan.open.empty()) {
            scan.inHeader = true;
            scan.keyDots = 0;
        } else if (c == '.' && scan.inKey) {
            ++scan.keyDots;
        } else if (c == '=' && scan.inKey) {
            scan.inKey = false;
            scan.valueDepth = scan.keyBase + scan.keyDots + 1;
        } else if ((c == '[' || c == '{') && !scan.inKey) {
            scan.open.push_back({c, scan.valueDepth});
            if (c == '{') scan.startKey(scan.valueDepth);
            ++scan.valueDepth;
        } else if ((c == ']' || c == '}') && !scan.open.empty()) {
            scan.valueDepth = scan.open.back().depth;
            scan.open.pop_back();
            scan.inKey = false;
        } else if (c == ',' && !scan.open.empty()) {
            const Open& within = scan.open.back();
            scan.valueDepth = within.depth + 1;
            if (within.bracket == '{') scan.startKey(within.depth);
        }
    }
    return 0;
}

}  // namespace tumbrill
