// SPDX-License-Identifier: MIT
// The score file: loading it, and the save that keeps every score whatever
// sits at its path, whatever ends the program and however many copies of
// the game share it.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "frontend/score_file.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

namespace fs = std::filesystem;
using test::Machine;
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

std::vector<std::string> folderContents(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void setEntry(HighScoreTable& table, int rank, const std::string& name, int32_t score) {
    HighScoreEntry& e = table.entries[rank - 1];
    std::memcpy(e.name.data(), name.data(), NAME_LENGTH);
    setEntryScore(e, score);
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
    // An older, longer file, as this run loaded it.
    writeFile("hiscore.hi", header(140) + pattern(140) + std::string(360, 'x'));
    Machine m;
    loadHighScores(m.game);
    m.game.highScores = {};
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
            // The new copy of the file, which is gone again.
            EXPECT_TRUE(std::regex_match(e.what(), std::regex(R"(hiscore\.hi\.\w{6}: Disk full)"))) << e.what();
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
            EXPECT_STREQ(e.what(), "gone: No such file or directory");
        }
        EXPECT_TRUE(folderContents(".").empty());
    }
}

}  // namespace
}  // namespace tumbrill
