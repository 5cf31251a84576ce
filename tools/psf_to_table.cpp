// SPDX-License-Identifier: MIT
// Turns a PSF1 console font with a Unicode table into the game's 8 x 8 font
// table, indexed by code page 437 character code.
//
//   psf_to_table <font.psf.gz> <font_table.cpp>
//
// Each code page 437 code is looked up by its Unicode character in the
// font's Unicode table; codes 1..31 and 127 take their graphic forms (the
// smiley faces, card suits, arrows and so on). Where the font keeps a
// character at another code point, that one is taken; the few characters
// that Debian's 8 x 8 console fonts lack altogether are drawn here. Code 0
// is blank. A file that is not an 8-pixel-high PSF1 font with a Unicode
// table, or that leaves a code without a glyph, stops the tool with a
// message and exit status 1.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace {

using tumbrill::CP437_TO_UNICODE;

using Glyph = std::array<uint8_t, 8>;

// The pointers of codes 16 and 17: the console fonts keep them at the
// triangles' other code points.
constexpr std::pair<char32_t, char32_t> OTHER_CODE_POINTS[] = {{0x25BA, 0x25B6}, {0x25C4, 0x25C0}};

// Our own drawings, in the style of the neighbouring glyphs, of the five
// characters missing from every 8 x 8 font of Debian's console-setup.
struct OwnGlyph {
    char32_t character;
    Glyph rows;
};
constexpr OwnGlyph OWN_GLYPHS[] = {
    {0x20A7, {0xE0, 0xD4, 0xE4, 0xCE, 0xC4, 0xC4, 0xC2, 0x00}},  // peseta sign, code 158
    {0x2310, {0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign, code 169
    {0x221E, {0x00, 0x00, 0x6C, 0xD6, 0xD6, 0x6C, 0x00, 0x00}},  // infinity, code 236
    {0x2229, {0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00}},  // intersection, code 239
    {0x2261, {0x00, 0x7E, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00}},  // identical to, code 240
};

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<uint8_t> readGzipFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) throw Failure("cannot open the file");
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 4096> buffer;
    int count;
    while ((count = gzread(file, buffer.data(), buffer.size())) > 0)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    int error = Z_OK;
    std::string message = count < 0 ? gzerror(file, &error) : "";
    gzclose(file);
    if (count < 0) throw Failure("cannot read the file: " + message);
    return bytes;
}

struct PsfFont {
    std::vector<Glyph> glyphs;
    std::map<uint16_t, size_t> glyphOf;  // Unicode character -> first glyph that shows it
};

PsfFont parsePsf1(const std::vector<uint8_t>& bytes) {
    constexpr uint8_t MODE_512 = 0x01;
    constexpr uint8_t MODE_HAS_TABLE = 0x02;
    constexpr uint16_t START_SEQUENCE = 0xFFFE;
    constexpr uint16_t END_OF_GLYPH = 0xFFFF;

    if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) throw Failure("not a PSF1 font");
    uint8_t mode = bytes[2];
    uint8_t charSize = bytes[3];
    if (charSize != 8) throw Failure("glyphs are " + std::to_string(charSize) + " rows high, not 8");
    if (!(mode & MODE_HAS_TABLE)) throw Failure("the font has no Unicode table");
    size_t glyphCount = (mode & MODE_512) ? 512 : 256;
    size_t offset = 4;
    if (bytes.size() < offset + glyphCount * charSize) throw Failure("the file ends inside the glyphs");

    PsfFont font;
    for (size_t i = 0; i < glyphCount; ++i, offset += charSize) {
        Glyph glyph;
        for (size_t row = 0; row < 8; ++row) glyph[row] = bytes[offset + row];
        font.glyphs.push_back(glyph);
    }
    for (size_t glyph = 0; glyph < glyphCount; ++glyph) {
        bool inSequence = false;
        for (;;) {
            if (offset + 2 > bytes.size()) throw Failure("the file ends inside the Unicode table");
            uint16_t entry = static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
            offset += 2;
            if (entry == END_OF_GLYPH) break;
            if (entry == START_SEQUENCE) inSequence = true;
            else if (!inSequence) font.glyphOf.emplace(entry, glyph);
        }
    }
    return font;
}

// The glyph of a code page 437 code: the font's own, under the character's
// code point or its other one, else ours; false when there is none.
bool findGlyph(const PsfFont& font, int code, Glyph& glyph) {
    char32_t character = CP437_TO_UNICODE[code];
    auto found = font.glyphOf.find(static_cast<uint16_t>(character));
    for (auto [usual, other] : OTHER_CODE_POINTS) {
        if (found == font.glyphOf.end() && character == usual) found = font.glyphOf.find(static_cast<uint16_t>(other));
    }
    if (found != font.glyphOf.end()) {
        glyph = font.glyphs[found->second];
        return true;
    }
    for (const OwnGlyph& own : OWN_GLYPHS) {
        if (own.character == character) {
            glyph = own.rows;
            return true;
        }
    }
    return false;
}

std::string fontTableSource(const PsfFont& font, const std::string& sourceName) {
    std::ostringstream out;
    out << "// Generated by psf_to_table from " << sourceName << ". Do not edit.\n"
        << "#include \"display/font.h\"\n\n"
        << "namespace tumbrill {\n\n"
        << "const std::array<std::array<uint8_t, 8>, 256> FONT_8X8 = {{\n";
    std::string missing;
    for (int code = 0; code < 256; ++code) {
        Glyph glyph{};
        if (code != 0 && !findGlyph(font, code, glyph)) missing += " " + std::to_string(code);
        out << "    {{";
        for (int row = 0; row < 8; ++row) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", glyph[row]);
            out << hex << (row < 7 ? ", " : "");
        }
        out << "}},  // " << code << "\n";
    }
    out << "}};\n\n}  // namespace tumbrill\n";
    if (!missing.empty()) throw Failure("no glyph for the codes" + missing);
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: psf_to_table <font.psf.gz> <font_table.cpp>\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::string source;
    try {
        source = fontTableSource(parsePsf1(readGzipFile(input)), input);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "psf_to_table: %s: %s\n", input.c_str(), failure.what());
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "psf_to_table: cannot write %s\n", output.c_str());
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
