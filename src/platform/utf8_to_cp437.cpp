// SPDX-License-Identifier: MIT
#include "platform/utf8_to_cp437.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/cp437.h"

namespace tumbrill {
namespace {

// Turns UTF-8 into code page 437 one character at a time: decode() reads a character and moves the
// shared position, then cp437Code() searches the table for it, the lowest matching code winning.
// Code 0 is never produced. Since decode() moves at least one byte even on failure, the loop in
// utf8ToCp437() always ends.
std::optional<uint8_t> cp437Code(char32_t c) {
    if (c == 0) return std::nullopt;
    for (size_t code = 1; code < CP437_TO_UNICODE.size(); ++code)
        if (CP437_TO_UNICODE[code] == c) return static_cast<uint8_t>(code);
    return std::nullopt;
}

// Decodes one character at `pos` and moves past it; nullopt for a
// malformed sequence, past which `pos` moves by one byte.
std::optional<char32_t> decode(std::string_view s, size_t& pos) {
    auto lead = static_cast<uint8_t>(s[pos++]);
    if (lead < 0x80) return lead;
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || pos + static_cast<size_t>(length - 1) > s.size()) return std::nullopt;
    // Keeps the lead byte's payload bits: for C3 A9 the mask is 1F, leaving 3, and the next byte
    // makes it (3 << 6) | 29 = E9 (all hexadecimal but the shift).
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        auto next = static_cast<uint8_t>(s[pos + static_cast<size_t>(i - 1)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by length, this rejects characters written longer than needed: C0 80 decodes to 0,
    // below 0x80.
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < SMALLEST[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    pos += static_cast<size_t>(length - 1);
    return c;
}

}  // namespace

std::string utf8ToCp437(std::string_view utf8) {
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        std::optional<char32_t> c = decode(utf8, pos);
        if (!c) continue;
        if (std::optional<uint8_t> code = cp437Code(*c)) out.push_back(static_cast<char>(*code));
    }
    return out;
}

}  // namespace tumbrill
