#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/palette.h"
#include "display/screen.h"
#include "frontend/high_scores.h"
#include "support/picture_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;
using test::Picture;
using test::readFile;
using test::ScratchFolder;
using test::writeFile;

std::string word(unsigned value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

std::string header(unsigned length, char marker = '\xFD', unsigned segment = 0x1A2B, unsigned offset = 0) {
    return marker + word(segment) + word(offset) + word(length);
}

// Bytes that differ from their neighbours and from zero.
std::string pattern(size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += static_cast<char>(i % 251 + 1);
    return s;
}

std::string tableBytes(const Game& game) {
    return std::string(reinterpret_cast<const char*>(&game.highScores), sizeof(HighScoreTable));
}

void setEntry(HighScoreTable& table, int rank, const std::string& name, int32_t score) {
    HighScoreEntry& e = table.entries[rank - 1];
    std::memcpy(e.name.data(), name.data(), NAME_LENGTH);
    setEntryScore(e, score);
}

std::vector<std::string> folderContents(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LoadHighScores, FillsAsMuchOfTheTableAsTheLengthWordSays) {
    struct Case {
        const char* what;
        std::string file;
        size_t filled;
    };
    const Case cases[] = {
        {"length 0", header(0) + pattern(140), 0},
        {"length 100", header(100) + pattern(140), 100},
        {"length 140", header(140) + pattern(140), 140},
        {"bytes after the data", header(140) + pattern(200), 140},
        {"length above the table", header(300) + pattern(300), 140},
        {"any marker, segment and offset", header(140, '\x00', 0xFFFF, 0x1234) + pattern(140), 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeFile("hiscore.hi", c.file);
        Machine m;
        loadHighScores(m.game);
        EXPECT_EQ(tableBytes(m.game), pattern(c.filled) + std::string(140 - c.filled, '\0'));
        // Nothing beyond the table is touched.
        EXPECT_EQ(m.game.text.row, 1);
        EXPECT_EQ(m.game.text.colour, 15);
        EXPECT_EQ(m.game.highScoreFile, "hiscore.hi");
    }
}

TEST(LoadHighScores, MissingFileGivesTheEmptyTable) {
    ScratchFolder folder;
    Machine m;
    EXPECT_NO_THROW(loadHighScores(m.game));
    EXPECT_EQ(tableBytes(m.game), std::string(140, '\0'));
    EXPECT_FALSE(std::filesystem::exists("hiscore.hi"));
}

TEST(LoadHighScores, ShortFilesAndUnreadableOnesAreFatal) {
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short header", header(140).substr(0, 6)},
        {"header only", header(140)},
        {"one data byte short", header(140) + pattern(139)},
        {"length above the file", header(300) + pattern(200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeFile("hiscore.hi", c.file);
        Machine m;
        try {
            loadHighScores(m.game);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "hiscore.hi: Bad file mode");
        }
        EXPECT_EQ(readFile("hiscore.hi"), c.file);
    }

    ScratchFolder folder;
    std::filesystem::create_directory("hiscore.hi");
    Machine m;
    try {
        loadHighScores(m.game);
        ADD_FAILURE() << "no error for a folder";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "hiscore.hi: Is a directory");
    }
}

TEST(SaveHighScores, WritesTheHeaderAndTheTableByteForByte) {
    ScratchFolder folder;
    writeFile("hiscore.hi", std::string(500, 'x'));  // an older, longer file
    Machine m;
    setEntry(m.game.highScores, 1, "ANNA      ", 1250);
    setEntry(m.game.highScores, 2, "ABCDEFGHIJ", 70000);
    setEntry(m.game.highScores, 3, "BO        ", -5);
    saveHighScores(m.game);

    std::string file = readFile("hiscore.hi");
    ASSERT_EQ(file.size(), 147u);
    EXPECT_EQ(file[0], '\xFD');
    EXPECT_EQ(file.substr(3, 4), std::string("\x00\x00\x8C\x00", 4));  // offset 0, length 140
    std::string data = std::string("ANNA      \xE2\x04\x00\x00", 14) + std::string("ABCDEFGHIJ\x70\x11\x01\x00", 14) +
                       std::string("BO        \xFB\xFF\xFF\xFF", 14) + std::string(98, '\0');
    EXPECT_EQ(file.substr(7), data);
    EXPECT_EQ(folderContents("."), std::vector<std::string>{"hiscore.hi"});
}

TEST(SaveHighScores, WhatIsSavedLoadsBackUnchanged) {
    ScratchFolder folder;
    Machine saving;
    std::string image = pattern(140);
    std::memcpy(&saving.game.highScores, image.data(), image.size());
    saveHighScores(saving.game);
    Machine loading;
    loadHighScores(loading.game);
    EXPECT_EQ(tableBytes(loading.game), image);
}

// Lowers the largest file this process may write, for one test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit old_{};
    void (*previousHandler_)(int);
};

TEST(SaveHighScores, AFailedSaveLeavesTheOldFileWhole) {
    ScratchFolder folder;
    const std::string old = header(140) + pattern(140);
    writeFile("hiscore.hi", old);
    Machine m;
    setEntry(m.game.highScores, 1, "NEW       ", 5000);
    {
        FileSizeLimit limit(100);  // the disk fills up partway through the file
        try {
            saveHighScores(m.game);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "hiscore.hi: Disk full");
        }
    }
    EXPECT_EQ(readFile("hiscore.hi"), old);
    EXPECT_EQ(folderContents("."), std::vector<std::string>{"hiscore.hi"});
}

TEST(SaveHighScores, OtherFailuresNameTheFileAndWhatWentWrong) {
    {
        ScratchFolder folder;
        std::filesystem::create_directory("hiscore.hi");
        Machine m;
        try {
            saveHighScores(m.game);
            ADD_FAILURE() << "no error for a folder in the way";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "hiscore.hi: Is a directory");
        }
        EXPECT_TRUE(std::filesystem::is_directory("hiscore.hi"));
        EXPECT_EQ(folderContents("."), std::vector<std::string>{"hiscore.hi"});
    }
    {
        ScratchFolder folder;
        Machine m;
        m.game.highScoreFile = "gone/hiscore.hi";
        try {
            saveHighScores(m.game);
            ADD_FAILURE() << "no error for a missing folder";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "gone/hiscore.hi: No such file or directory");
        }
        EXPECT_TRUE(folderContents(".").empty());
    }
}

// The high-score screen.

class HighScoreScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setEntry(table, 1, "ANNA      ", 1250);
        setEntry(table, 2, "ABCDEFGHIJ", 999999);
        setEntry(table, 3, "BO        ", -42);
        setEntry(table, 10, "TENTH     ", 5);
    }
    // The rows as the player reads them, rank 1 first.
    const std::vector<std::string> lines = {
        "ANNA      ..... 1250",
        "ABCDEFGHIJ..... 999999",
        "BO        .....-42",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        "TENTH     ..... 5",
    };

    Picture expectedScreen(int highlight) const {
        Picture p;
        p.fill(0, 0, 319, 199, 32);
        for (int rank = 1; rank <= 10; ++rank) {
            auto y = static_cast<int16_t>(40 + 10 * rank);
            int colour = rank == highlight ? 11 : 15;
            p.text(" " + std::to_string(rank) + ".", 60, y, 1, 1, 0, colour);
            p.text(lines[rank - 1], 95, y, 1, 1, 0, colour);
        }
        p.text("High Scores:", 70, 20, 2, 1, 0, 15);
        // The border: 16 x 13 tiles, light top and right edges, dark left
        // and bottom edges that take three of the corners, red faces.
        for (int top : {0, 187}) {
            for (int x = 0; x < 320; ++x) {
                for (int j = 0; j <= 12; ++j) {
                    int i = x % 16;
                    int colour = j == 0 && i == 15 ? 25 : i == 0 || j == 12 ? 23 : j == 0 || i == 15 ? 25 : 40;
                    p.at(x, top + j) = colour;
                }
            }
        }
        return p;
    }

    HighScoreTable table{};
    ScratchFolder folder;
};

TEST_F(HighScoreScreen, ShowsEveryRowTheHeadingAndTheBorder) {
    for (int highlight : {0, 3, 10, 11, -1}) {
        SCOPED_TRACE(highlight);
        Machine shown("at 0.5 tap Space\nat 9 close\n");
        shown.game.highScores = table;
        showHighScores(shown.game, static_cast<int16_t>(highlight));
        EXPECT_TRUE(test::screenMatches(shown.platform.video.pixels, expectedScreen(highlight)));
    }
}

std::array<uint8_t, 3> shown(const Rgb6& c) {
    auto eight = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
    return {eight(c.red), eight(c.green), eight(c.blue)};
}

TEST_F(HighScoreScreen, IsDrawnUnseenAndAppearsAllAtOnce) {
    Machine watched("at 0.001 screenshot drawing.png\nat 0.5 screenshot shown.png\nat 1.0 tap Space\nat 9 close\n");
    watched.game.highScores = table;
    setGraphicsMode(watched.game);
    showHighScores(watched.game, 3);

    test::PngPicture drawing = test::readPng("drawing.png");
    ASSERT_EQ(drawing.palette.size(), 256u);
    for (const auto& c : drawing.palette) ASSERT_EQ(c, (std::array<uint8_t, 3>{0, 0, 0}));
    // Part of the first row is there already, behind the black palette.
    EXPECT_EQ(drawing.at(5, 100), 32);

    test::PngPicture after = test::readPng("shown.png");
    ASSERT_EQ(after.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(after.palette[i], shown(defaultPalette()[i])) << i;
    EXPECT_TRUE(test::screenMatches(after.indices, expectedScreen(3)));
}

TEST_F(HighScoreScreen, OnlyAKeyPressedAfterTheTextsEndsTheWait) {
    // A arrives while the first row is drawn, with the palette still black.
    Machine keys("at 0.001 tap A\nat 0.001 screenshot drawing.png\nat 0.7 tap Left\nat 9 close\n");
    keys.game.highScores = table;
    setGraphicsMode(keys.game);
    showHighScores(keys.game, 0);
    EXPECT_EQ(test::readPng("drawing.png").palette[15], (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_GE(keys.platform.virtualMicros(), 700000);
    EXPECT_LT(keys.platform.virtualMicros(), 710000);
    KeyStroke left;
    EXPECT_FALSE(keys.platform.takeKey(left));  // the key that ended the wait is used up
}

}  // namespace
}  // namespace tumbrill
