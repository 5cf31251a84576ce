// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using Glyph = std::array<uint8_t, 8>;

// A PSF1 console font of 256 glyphs: glyph i is eight rows of the byte i and
// carries the Unicode characters `labels[i]`.
struct FontFile {
    uint8_t mode = 0x02;  // with a Unicode table
    uint8_t rows = 8;
    std::map<int, std::vector<char16_t>> labels;

    std::string bytes() const {
        std::string out{'\x36', '\x04', static_cast<char>(mode), static_cast<char>(rows)};
        for (int glyph = 0; glyph < 256; ++glyph) out.append(rows, static_cast<char>(glyph));
        if (!(mode & 0x02)) return out;
        auto word = [&](char16_t value) {
            out += static_cast<char>(value & 0xFF);
            out += static_cast<char>(value >> 8);
        };
        for (int glyph = 0; glyph < 256; ++glyph) {
            if (auto it = labels.find(glyph); it != labels.end())
                for (char16_t character : it->second) word(character);
            word(0xFFFF);
        }
        return out;
    }
};

// Every code labelled as code page 437 has it, but the two pointers sit at
// the other code points the console fonts use, and five characters are
// missing as they are from Debian's 8 x 8 fonts.
FontFile consoleLikeFont() {
    FontFile font;
    for (int code = 1; code < 256; ++code) font.labels[code] = {static_cast<char16_t>(CP437_TO_UNICODE[code])};
    font.labels[16] = {0x25B6};
    font.labels[17] = {0x25C0};
    for (int code : {158, 169, 236, 239, 240}) font.labels.erase(code);
    return font;
}

void writeGzip(const std::filesystem::path& path, const std::string& bytes) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    gzclose(file);
}

// The glyphs of a generated table, by code.
std::map<int, Glyph> readTable(const std::string& source) {
    std::map<int, Glyph> glyphs;
    const std::regex line(R"(\{\{(0x[0-9A-F]{2}(?:, 0x[0-9A-F]{2}){7})\}\},  // (\d+))");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), line); it != std::sregex_iterator(); ++it) {
        Glyph glyph{};
        const std::string rows = (*it)[1];
        for (size_t row = 0; row < 8; ++row)
            glyph[row] = static_cast<uint8_t>(std::stoi(rows.substr(row * 6, 4), nullptr, 16));
        glyphs[std::stoi((*it)[2])] = glyph;
    }
    return glyphs;
}

Glyph filledWith(int byte) {
    Glyph glyph;
    glyph.fill(static_cast<uint8_t>(byte));
    return glyph;
}

TEST(FontBuilder, TakesEachCodesGlyphByItsCharacterAndDrawsTheMissingFive) {
    test::ScratchFolder folder;
    writeGzip(folder / "font.psf.gz", consoleLikeFont().bytes());
    const test::RunResult run = test::runBinary(TUMBRILL_PSF_TO_TABLE, {"font.psf.gz", "table.cpp"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::map<int, Glyph> glyphs = readTable(test::readFile(folder / "table.cpp"));
    ASSERT_EQ(glyphs.size(), 256u);
    EXPECT_EQ(glyphs.at(0), Glyph{}) << "code 0 is blank";
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        const bool ours = code == 158 || code == 169 || code == 236 || code == 239 || code == 240;
        if (ours) {
            int lit = 0;
            for (uint8_t row : glyphs.at(code)) lit += std::popcount(row);
            EXPECT_GT(lit, 0);
            EXPECT_NE(glyphs.at(code), filledWith(code)) << "the font has no glyph for it";
        } else {
            EXPECT_EQ(glyphs.at(code), filledWith(code));
        }
    }
    EXPECT_NE(glyphs.at(236), glyphs.at(239));
    EXPECT_NE(glyphs.at(239), glyphs.at(240));
}

TEST(FontBuilder, RefusesAFontItCannotUseAndWritesNothing) {
    struct Case {
        const char* what;
        std::string bytes;  // gzipped as they stand
        std::string message;
    };
    FontFile onlyA;
    onlyA.labels[65] = {u'A'};
    FontFile withoutTable = consoleLikeFont();
    withoutTable.mode = 0;
    FontFile tall = consoleLikeFont();
    tall.rows = 16;
    const Case cases[] = {
        {"a font that lacks most codes", onlyA.bytes(), "no glyph for the codes 1 2 3 "},
        {"no Unicode table", withoutTable.bytes(), "the font has no Unicode table"},
        {"16 rows high", tall.bytes(), "glyphs are 16 rows high, not 8"},
        {"not a font", "hello", "not a PSF1 font"},
        {"cut inside the glyphs", consoleLikeFont().bytes().substr(0, 900), "the file ends inside the glyphs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchFolder folder;
        writeGzip(folder / "font.psf.gz", c.bytes);
        const test::RunResult run = test::runBinary(TUMBRILL_PSF_TO_TABLE, {"font.psf.gz", "table.cpp"}, folder.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("psf_to_table: font.psf.gz: " + c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "table.cpp"));
    }
}

}  // namespace
}  // namespace tumbrill
