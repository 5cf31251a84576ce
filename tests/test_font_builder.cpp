// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "platform/font.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using Glyph = std::array<uint8_t, 8>;

// A PSF1 console font of 256 glyphs without a Unicode table: glyph i is
// eight rows of the byte `fill(i)`.
std::string fontBytes(int (*fill)(int), uint8_t rows = 8) {
    // The character list keeps the zero mode byte as an ordinary character, where a string literal
    // passed on its own would stop at it. The last header byte is the glyph height, so a font
    // claiming 16 rows also carries 16 bytes per glyph.
    std::string out{'\x36', '\x04', '\x00', static_cast<char>(rows)};
    // The result is 4 + 256 * rows bytes long, 2052 for the usual eight rows.
    for (int glyph = 0; glyph < 256; ++glyph) out.append(rows, static_cast<char>(fill(glyph)));
    return out;
}
int sameAsCode(int code) { return code; }
int reversed(int code) { return 255 - code; }

// Returns void because the ASSERT macros leave the function with a plain return. A failure
// therefore ends only this helper, and the calling test runs on.
void writeGzip(const std::filesystem::path& path, const std::string& bytes) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // gzwrite returns the number of uncompressed bytes it took, or 0 on error, so it is compared
    // with the input size and not with the size on disk.
    ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    gzclose(file);
}

// The glyphs of a generated table, by code.
std::map<int, Glyph> readTable(const std::string& source) {
    std::map<int, Glyph> glyphs;
    // Matches one table row: eight two-digit upper-case hex bytes, then two spaces and the decimal
    // code in a comment. Text in another layout is passed over without an error, so callers must
    // check how many glyphs came back.
    const std::regex line(R"(\{\{(0x[0-9A-F]{2}(?:, 0x[0-9A-F]{2}){7})\}\},  // (\d+))");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), line); it != std::sregex_iterator(); ++it) {
        Glyph glyph{};
        const std::string rows = (*it)[1];
        // One byte and its separator, as in "0x1F, ", take six characters. Row 2 therefore starts
        // at character 12, and the four characters read there are the number alone.
        for (size_t row = 0; row < 8; ++row)
            glyph[row] = static_cast<uint8_t>(std::stoi(rows.substr(row * 6, 4), nullptr, 16));
        // A code that occurs twice overwrites its first glyph, so a map of 256 entries means 256
        // different codes.
        glyphs[std::stoi((*it)[2])] = glyph;
    }
    return glyphs;
}

Glyph filledWith(int byte) {
    Glyph glyph;
    glyph.fill(static_cast<uint8_t>(byte));
    return glyph;
}

// The argument order matters: the main font, the font to borrow from, then the output. The bare
// names are the ones the tests write into the folder.
test::RunResult buildTable(const test::ScratchFolder& folder) {
    return test::runBinary(TUMBRILL_PSF_TO_TABLE, {"cp865.psf.gz", "cp850.psf.gz", "table.cpp"}, folder.path());
}

TEST(FontBuilder, TakesEachGlyphAtItsCodeAndTheCentYenAndGuillemetFromTheCodePage850Font) {
    test::ScratchFolder folder;
    writeGzip(folder / "cp865.psf.gz", fontBytes(sameAsCode));
    // Filling this font in reverse shows which font a glyph came from. Code 155 is borrowed from
    // glyph 189 here, so its rows must be 255 - 189 = 66, where the main font would give 155.
    writeGzip(folder / "cp850.psf.gz", fontBytes(reversed));
    const test::RunResult run = buildTable(folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::map<int, Glyph> glyphs = readTable(test::readFile(folder / "table.cpp"));
    ASSERT_EQ(glyphs.size(), 256u);
    EXPECT_EQ(glyphs.at(0), Glyph{}) << "code 0 is blank";
    // Maps a code in the table to the glyph taken from the second font. Even 175, which keeps its
    // number, can be told apart: 80 if borrowed, 175 if not.
    const std::map<int, int> from850 = {{155, 189}, {157, 190}, {175, 175}};
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        auto borrowed = from850.find(code);
        EXPECT_EQ(glyphs.at(code), borrowed == from850.end() ? filledWith(code) : filledWith(255 - borrowed->second));
    }
}

TEST(FontBuilder, RefusesAFontItCannotUseAndWritesNothing) {
    struct Case {
        const char* what;
        std::string bytes;  // gzipped as they stand
        std::string message;
    };
    // The cut font keeps 900 bytes: the 4 of the header and 896 of glyphs, which is 112 whole
    // glyphs out of 256.
    const Case cases[] = {
        {"16 rows high", fontBytes(sameAsCode, 16), "glyphs are 16 rows high, not 8"},
        {"not a font", "hello", "not a PSF1 font"},
        {"cut inside the glyphs", fontBytes(sameAsCode).substr(0, 900), "the file ends inside the glyphs"},
    };
    for (const Case& c : cases) {
        for (const char* broken : {"cp865.psf.gz", "cp850.psf.gz"}) {
            SCOPED_TRACE(std::string(c.what) + " in " + broken);
            // A new folder for each round, so a table.cpp found at the end can only come from this
            // run.
            test::ScratchFolder folder;
            writeGzip(folder / "cp865.psf.gz", fontBytes(sameAsCode));
            writeGzip(folder / "cp850.psf.gz", fontBytes(sameAsCode));
            // Both fonts are valid until this overwrites one of them, so the error has to name
            // that file, whichever position it is in.
            writeGzip(folder / broken, c.bytes);
            const test::RunResult run = buildTable(folder);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "psf_to_table: " + std::string(broken) + ": " + c.message + "\n");
            EXPECT_FALSE(std::filesystem::exists(folder / "table.cpp"));
        }
    }
}

// The stored code page 437 shapes, by code.
std::map<int, Glyph> codePage437Shapes() {
    std::map<int, Glyph> shapes;
    std::istringstream in(test::readFile(std::filesystem::path(TUMBRILL_SOURCE_DIR) / "tests" / "cp437_glyphs.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int code = 0;
        // The code is read as decimal before std::hex is set, which then stays in force for the
        // eight rows of this line.
        fields >> code;
        Glyph glyph{};
        for (uint8_t& row : glyph) {
            unsigned value = 0;
            fields >> std::hex >> value;
            row = static_cast<uint8_t>(value);
        }
        // A line with fewer than eight values leaves the stream failed. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(fields) << line;
        shapes[code] = glyph;
    }
    return shapes;
}

TEST(FontTable, EveryGlyphIsTheCodePage437Shape) {
    const std::map<int, Glyph> shapes = codePage437Shapes();
    // Codes 1 to 255 must be present before the loop, since at() throws for a missing one. Code 0
    // is checked separately below.
    ASSERT_EQ(shapes.size(), 255u);
    std::string differing;
    int count = 0;
    for (int code = 1; code < 256; ++code) {
        // Differing codes are collected rather than failed one by one, so a single message lists
        // them all.
        if (FONT_8X8[code] == shapes.at(code)) continue;
        differing += " " + std::to_string(code);
        ++count;
    }
    EXPECT_EQ(count, 0) << "codes whose glyph is not the code page 437 shape:" << differing;
    EXPECT_EQ(FONT_8X8[0], Glyph{}) << "code 0 is blank";
}

}  // namespace
}  // namespace tumbrill
