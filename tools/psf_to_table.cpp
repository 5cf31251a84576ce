// Turns a PSF1 console font with a Unicode table into the game's 8 x 8 font
// table, indexed by code page 437 character code.
//
//   psf_to_table <font.psf.gz> <font_table.cpp>
//
// Each code page 437 code is looked up by its Unicode character in the
// font's Unicode table; codes 1..31 and 127 take their graphic forms (the
// smiley faces, card suits, arrows and so on). Code 0 and any code the font
// has no glyph for are blank. A file that is not an 8-pixel-high PSF1 font
// with a Unicode table stops the tool with a message and exit status 1.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Glyph = std::array<uint8_t, 8>;

// The Unicode character of each code page 437 code; 0 has none.
constexpr std::array<uint16_t, 256> CP437_TO_UNICODE = [] {
    std::array<uint16_t, 256> table{};
    constexpr uint16_t low[32] = {
        0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    constexpr uint16_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
        0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    for (int code = 0; code < 32; ++code) table[code] = low[code];
    for (int code = 32; code < 127; ++code) table[code] = static_cast<uint16_t>(code);
    table[127] = 0x2302;
    for (int code = 128; code < 256; ++code) table[code] = high[code - 128];
    return table;
}();

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<uint8_t> readGzipFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) throw Failure("cannot open the file");
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 4096> buffer;
    int count;
    while ((count = gzread(file, buffer.data(), buffer.size())) > 0) bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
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

std::string fontTableSource(const PsfFont& font, const std::string& sourceName) {
    std::ostringstream out;
    out << "// Generated by psf_to_table from " << sourceName << ". Do not edit.\n"
        << "#include \"display/font.h\"\n\n"
        << "namespace tumbrill {\n\n"
        << "const std::array<std::array<uint8_t, 8>, 256> FONT_8X8 = {{\n";
    for (int code = 0; code < 256; ++code) {
        Glyph glyph{};
        auto found = font.glyphOf.find(CP437_TO_UNICODE[code]);
        if (code != 0 && found != font.glyphOf.end()) glyph = font.glyphs[found->second];
        out << "    {{";
        for (int row = 0; row < 8; ++row) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", glyph[row]);
            out << hex << (row < 7 ? ", " : "");
        }
        out << "}},  // " << code << "\n";
    }
    out << "}};\n\n}  // namespace tumbrill\n";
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
