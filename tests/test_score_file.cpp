// SPDX-License-Identifier: MIT
// The score file: loading it, and the save that keeps every score whatever
// sits at its path, whatever ends the program and however many copies of
// the game share it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "backends/headless/script.h"
#include "files/careful_file.h"
#include "frontend/game_over.h"
#include "frontend/score_file.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

namespace fs = std::filesystem;
using test::folderContents;
using test::Machine;
using test::readFile;
using test::scoreEntry;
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

// The careful save, through the whole program: a run from the title menu
// down to Exit, which saves, with whatever a case puts at the file's path.

// A name and a score as the table holds them.
// A file as the game writes it, holding these entries from rank 1 on.
std::string scoreFile(const std::string& entries) { return test::scoreFileBytes(entries); }

// A file as an older run left it (another segment word), and the same
// table as this build saves it.
const std::string OLD_FILE = header(140) + scoreEntry("ANNA", 900) + scoreEntry("BO", 20) + std::string(112, '\0');
const std::string OLD_FILE_SAVED = scoreFile(scoreEntry("ANNA", 900) + scoreEntry("BO", 20));

const char* const EXIT_SCRIPT =
    "at 0.5 down Down\nat 0.58 up Down\n"
    "at 1.0 down Down\nat 1.08 up Down\n"
    "at 1.5 down Down\nat 1.58 up Down\n"
    "at 2.0 down Enter\nat 2.08 up Enter\n";

// A game played to its end with Down held, the name typed, the table shown
// and left open: the run goes on until it is ended from outside.
std::string nameScript(const std::string& name) {
    return "at 1.0 down Enter\nat 1.07 up Enter\nat 2.0 down Down\nat 12.0 up Down\n"
           "at 13.0 type \"" +
           name + "\"\nat 13.5 tap Enter\n";
}

struct Scores {
    ScratchFolder root;
    fs::path dir = root / "scores";
    Scores() {
        fs::create_directory(dir);
        writeFile(root / "exit.txt", EXIT_SCRIPT);
    }
    fs::path operator/(const std::string& name) const { return dir / name; }
    test::RunResult exitRun() const {
        return test::runProgram({"--headless", "--script", (root / "exit.txt").string()}, dir);
    }
};

struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

mode_t modeOf(const fs::path& path) { return statOf(path).st_mode & 07777; }

// Runs the program and waits for it at most `patience`; one that takes
// longer hangs, and is killed.
struct TimedRun {
    int status = -1;  // -1: it hung
    std::string err;
    double seconds = 0;
};
TimedRun runWithin(const std::vector<std::string>& args, const fs::path& folder, double patience) {
    fs::path err = fs::temp_directory_path() / ("tumbrill-err-" + std::to_string(getpid()));
    auto start = std::chrono::steady_clock::now();
    pid_t pid = test::startProgram(args, folder, "/dev/null", err);
    TimedRun run;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run.seconds > patience) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.err = readFile(err);
    fs::remove(err);
    return run;
}

void makeSocket(const fs::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    close(fd);
}

TEST(CarefulSave, WritesTheRealFileAndKeepsWhatItIs) {
    struct Case {
        const char* what;
        std::function<void(const Scores&)> arrange;
        std::function<void(const Scores&)> check;
        const char* made = "hiscore.hi";  // the one name the save may add to the folder
    };
    const Case cases[] = {
        {"a symbolic link to a file in another folder is saved through and stays a link",
         [](const Scores& s) {
             fs::create_directory(s.root / "elsewhere");
             writeFile(s.root / "elsewhere" / "scores.hi", OLD_FILE);
             fs::create_symlink("../elsewhere/scores.hi", s / "hiscore.hi");
         },
         [](const Scores& s) {
             EXPECT_TRUE(fs::is_symlink(s / "hiscore.hi"));
             EXPECT_EQ(fs::read_symlink(s / "hiscore.hi"), "../elsewhere/scores.hi");
             EXPECT_EQ(readFile(s.root / "elsewhere" / "scores.hi"), OLD_FILE_SAVED);
         }},
        {"a chain of links that ends nowhere yet makes the file at its end",
         [](const Scores& s) {
             fs::create_symlink("second", s / "hiscore.hi");
             fs::create_symlink("real.hi", s / "second");
         },
         [](const Scores& s) {
             EXPECT_TRUE(fs::is_symlink(s / "hiscore.hi"));
             EXPECT_TRUE(fs::is_symlink(s / "second"));
             EXPECT_EQ(readFile(s / "real.hi"), scoreFile(""));
         },
         "real.hi"},
        {"the mode stays",
         [](const Scores& s) {
             writeFile(s / "hiscore.hi", OLD_FILE);
             chmod((s / "hiscore.hi").c_str(), 0606);
         },
         [](const Scores& s) {
             EXPECT_EQ(modeOf(s / "hiscore.hi"), 0606u);
             EXPECT_EQ(readFile(s / "hiscore.hi"), OLD_FILE_SAVED);
         }},
        {"a new file gets the mode the umask leaves", [](const Scores&) {},
         [](const Scores& s) {
             mode_t mask = umask(0);
             umask(mask);
             EXPECT_EQ(modeOf(s / "hiscore.hi"), 0666u & ~mask);
         }},
        {"a file of two names is written in place: both names keep it",
         [](const Scores& s) {
             writeFile(s / "hiscore.hi", OLD_FILE);
             fs::create_hard_link(s / "hiscore.hi", s.root / "backup.hi");
         },
         [](const Scores& s) {
             EXPECT_EQ(readFile(s / "hiscore.hi"), OLD_FILE_SAVED);
             EXPECT_EQ(readFile(s.root / "backup.hi"), OLD_FILE_SAVED);
             EXPECT_EQ(statOf(s / "hiscore.hi").st_ino, statOf(s.root / "backup.hi").st_ino);
         }},
        {"a name planted where an older build put its new copy is left alone, and so is its target",
         [](const Scores& s) {
             writeFile(s / "hiscore.hi", OLD_FILE);
             writeFile(s.root / "victim", "keep me");
             fs::create_hard_link(s.root / "victim", s / "hiscore.hi.new");
         },
         [](const Scores& s) {
             EXPECT_EQ(readFile(s / "hiscore.hi"), OLD_FILE_SAVED);
             EXPECT_EQ(readFile(s.root / "victim"), "keep me");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scores s;
        c.arrange(s);
        std::vector<std::string> expectedNames = folderContents(s.dir);
        if (std::ranges::find(expectedNames, c.made) == expectedNames.end()) expectedNames.push_back(c.made);
        std::sort(expectedNames.begin(), expectedNames.end());
        test::RunResult run = s.exitRun();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        c.check(s);
        EXPECT_EQ(folderContents(s.dir), expectedNames) << "nothing left behind";
    }
}

TEST(CarefulSave, KeepsTheOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    Scores s;
    writeFile(s / "hiscore.hi", OLD_FILE);
    ASSERT_EQ(chown((s / "hiscore.hi").c_str(), 1234, 2345), 0);
    test::RunResult run = s.exitRun();
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st = statOf(s / "hiscore.hi");
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
    EXPECT_EQ(readFile(s / "hiscore.hi"), OLD_FILE_SAVED);
}

TEST(CarefulSave, AWriteProtectedFileIsAFailedSaveAndStaysAsItWas) {
    Scores s;
    writeFile(s / "hiscore.hi", OLD_FILE);
    chmod((s / "hiscore.hi").c_str(), 0444);
    test::RunResult run = s.exitRun();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tumbrill: hiscore.hi: Permission denied\n");
    EXPECT_EQ(readFile(s / "hiscore.hi"), OLD_FILE);
    EXPECT_EQ(modeOf(s / "hiscore.hi"), 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 1);
}

// Anything but a regular file at the file's path, or where the save would
// put its lock while there is no file, ends the run at once with a message
// that says what is there; nothing waits on a pipe or a device.
TEST(CarefulSave, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    struct Case {
        const char* what;
        std::function<void(const Scores&)> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"a FIFO", [](const Scores& s) { ASSERT_EQ(mkfifo((s / "hiscore.hi").c_str(), 0666), 0); },
         "tumbrill: hiscore.hi: Is a FIFO (named pipe), not a file\n"},
        {"a FIFO where the lock goes",
         [](const Scores& s) { ASSERT_EQ(mkfifo((s / "hiscore.hi.lock").c_str(), 0666), 0); },
         "tumbrill: hiscore.hi.lock: Is a FIFO (named pipe), not a file\n"},
        {"a socket", [](const Scores& s) { makeSocket(s / "hiscore.hi"); },
         "tumbrill: hiscore.hi: Is a socket, not a file\n"},
        {"a link to a device", [](const Scores& s) { fs::create_symlink("/dev/zero", s / "hiscore.hi"); },
         "tumbrill: hiscore.hi: Is a character device, not a file\n"},
        {"a folder", [](const Scores& s) { fs::create_directory(s / "hiscore.hi"); },
         "tumbrill: hiscore.hi: Is a directory\n"},
        {"a folder where the lock goes", [](const Scores& s) { fs::create_directory(s / "hiscore.hi.lock"); },
         "tumbrill: hiscore.hi.lock: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scores s;
        c.arrange(s);
        // A program that waits on the FIFO is killed after 20 s; one that
        // does not ends as soon as it has looked.
        TimedRun run = runWithin({"--headless", "--script", (s.root / "exit.txt").string()}, s.dir, 20);
        ASSERT_NE(run.status, -1) << "it hangs";
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        std::printf("%s: ended after %.3f s\n", c.what, run.seconds);
    }
}

// Replaced while the game runs, between its load and its save.
TEST(CarefulSave, WhatTookTheFilesPlaceMeanwhileIsRefusedAndStays) {
    struct Case {
        const char* what;
        std::function<void()> replace;
        const char* message;
    };
    const Case cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo("hiscore.hi", 0666), 0); }, "hiscore.hi: Is a FIFO (named pipe), not a file"},
        {"a folder", [] { fs::create_directory("hiscore.hi"); }, "hiscore.hi: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeFile("hiscore.hi", OLD_FILE);
        Machine m;
        loadHighScores(m.game);
        fs::remove("hiscore.hi");
        c.replace();
        try {
            saveHighScores(m.game);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(fs::is_regular_file("hiscore.hi"));
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    }
}

TEST(CarefulSave, AVanishedFolderIsReported) {
    ScratchFolder folder;
    fs::create_directory("sub");
    writeFile("sub/hiscore.hi", OLD_FILE);
    Machine m;
    m.game.highScoreFile = "sub/hiscore.hi";
    loadHighScores(m.game);
    fs::remove_all("sub");
    try {
        saveHighScores(m.game);
        ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "sub: No such file or directory");
    }
    EXPECT_FALSE(fs::exists("sub"));

    // The current folder itself, which has no name left to tell.
    fs::create_directory("here");
    fs::current_path("here");
    writeFile("hiscore.hi", OLD_FILE);
    Machine here;
    loadHighScores(here.game);
    fs::remove_all(folder / "here");
    try {
        saveHighScores(here.game);
        ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "the current folder: No such file or directory");
    }
    fs::current_path(folder.path());
}

// The program run under another user's id where the test runs as root, so
// that permissions count; as anyone else, under its own.
struct AsPlayer {
    uid_t uid = geteuid() == 0 ? 65534 : geteuid();
    gid_t gid = geteuid() == 0 ? 65534 : getegid();
    test::RunResult run(const std::vector<std::string>& args, const fs::path& folder) const {
        std::string pattern = (fs::temp_directory_path() / "tumbrill-player-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        fs::path out = pattern;
        chmod(out.c_str(), 0777);
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            if (!std::freopen((out / "err").c_str(), "w", stderr)) _exit(126);
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
            test::execWith(TUMBRILL_BINARY, args);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        test::RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", readFile(out / "err")};
        fs::remove_all(out);
        return r;
    }
};

// An exit with nothing new to save leaves a file that holds this table as
// this build writes it alone: the same file, not written again.
TEST(CarefulSave, AnUnchangedTableIsNotWrittenAgain) {
    Scores s;
    writeFile(s / "hiscore.hi", OLD_FILE_SAVED);
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (s / "hiscore.hi").c_str(), long_ago, 0), 0);
    struct stat before = statOf(s / "hiscore.hi");
    test::RunResult run = s.exitRun();
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat after = statOf(s / "hiscore.hi");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(readFile(s / "hiscore.hi"), OLD_FILE_SAVED);
}

// A file whose first 147 bytes hold the table, with more after them, is not
// the file the save writes: Exit leaves it as exactly those 147 bytes.
TEST(CarefulSave, AnUnchangedTableInALongerFileIsWrittenWithoutTheRest) {
    for (size_t extra : {1u, 7u, 350u}) {
        SCOPED_TRACE(std::to_string(147 + extra) + " bytes");
        ScratchFolder folder;
        writeFile(folder / "hiscore.hi", OLD_FILE_SAVED + pattern(extra));
        Machine m;
        loadHighScores(m.game);
        saveHighScores(m.game);
        EXPECT_EQ(readFile(folder / "hiscore.hi"), OLD_FILE_SAVED);
    }
}

// Where the player may write the file but not its folder (a shared folder
// of scores), or the file is another user's in a folder anyone may write
// to, the save rewrites the file in place: it is the same file after, with
// its owner, and nothing is added to the folder.
TEST(CarefulSave, AWritableFileInAFolderThatIsNotIsSavedInPlace) {
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t owner;  // of the file; 0 for the test's own user
        mode_t fileMode;
        int status;
        const char* message;
    };
    const bool root = geteuid() == 0;
    const Case cases[] = {
        {"a folder the player may not write", 0555, 0, 0666, 0, ""},
        {"another user's file in a shared folder", 01777, 1234, 0666, 0, ""},
        // (Without the sticky bit a rename over it would go through, and the
        // file would become the player's.)
        {"another user's file in a folder anyone may write", 0777, 1234, 0666, 0, ""},
        {"another user's file the player may not write", 01777, 1234, 0644, 1,
         "tumbrill: hiscore.hi: Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!root && c.owner != 0) continue;  // giving a file away takes root
        Scores s;
        chmod(s.root.path().c_str(), 0755);
        writeFile(s / "hiscore.hi", OLD_FILE);
        chmod((s / "hiscore.hi").c_str(), c.fileMode);
        if (c.owner != 0) {
            ASSERT_EQ(chown((s / "hiscore.hi").c_str(), c.owner, c.owner), 0);
        }
        chmod((s / "exit.txt").c_str(), 0644);
        chmod(s.dir.c_str(), c.folderMode);
        struct stat before = statOf(s / "hiscore.hi");

        test::RunResult run = AsPlayer().run({"--headless", "--script", (s.root / "exit.txt").string()}, s.dir);
        if (run.status == 126 || run.status == 127) GTEST_SKIP() << "the program cannot run as another user here";
        chmod(s.dir.c_str(), 0755);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, c.message);
        struct stat after = statOf(s / "hiscore.hi");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(readFile(s / "hiscore.hi"), c.status == 0 ? OLD_FILE_SAVED : OLD_FILE);
        EXPECT_EQ(std::distance(fs::directory_iterator(s.dir), fs::directory_iterator()), 1);
    }
}

// An access list on the file (another player may write it) and its other
// extended attributes stay with it through a save, and the group gets no
// more than it had: that player's own save then goes through too.
TEST(CarefulSave, AccessListsAndAttributesStayWithTheFile) {
    Scores s;
    chmod(s.root.path().c_str(), 0755);
    chmod((s.root / "exit.txt").c_str(), 0644);
    const fs::path file = s / "hiscore.hi";
    writeFile(file, OLD_FILE);
    chmod(file.c_str(), 0640);
    const std::string player = std::to_string(AsPlayer().uid);
    if (std::system(("setfacl -m u:" + player + ":rw '" + file.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no access lists here (setfacl failed on " << s.dir << ")";
    ASSERT_EQ(setxattr(file.c_str(), "user.origin", "mine", 4, 0), 0) << std::strerror(errno);
    auto acl = [&] { return test::runBinary("/usr/bin/getfacl", {"-n", "--omit-header", file.string()}, s.dir).out; };
    const std::string aclBefore = acl();
    const mode_t modeBefore = modeOf(file);
    const ino_t inodeBefore = statOf(file).st_ino;

    test::RunResult run = s.exitRun();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(file), OLD_FILE_SAVED);
    EXPECT_NE(statOf(file).st_ino, inodeBefore) << "not a new copy renamed into place, given them";
    EXPECT_EQ(acl(), aclBefore);
    EXPECT_EQ(modeOf(file), modeBefore) << "the group's bits changed";
    char origin[8] = {};
    EXPECT_EQ(getxattr(file.c_str(), "user.origin", origin, sizeof origin), 4);
    EXPECT_STREQ(origin, "mine");

    writeFile(file, OLD_FILE);  // in place: something to save again
    run = AsPlayer().run({"--headless", "--script", (s.root / "exit.txt").string()}, s.dir);
    if (run.status == 126 || run.status == 127) GTEST_SKIP() << "the program cannot run as another user here";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(file), OLD_FILE_SAVED);
}

// A folder's default access list, which the system gives every file made
// in it, is not given to the new copy of a file that had none: the saved
// file has the old one's access, mode and attributes.
TEST(CarefulSave, WhatTheFolderGivesNewFilesIsNotGivenToTheSavedOne) {
    Scores s;
    const fs::path file = s / "hiscore.hi";
    writeFile(file, OLD_FILE);
    chmod(file.c_str(), 0640);
    if (std::system(("setfacl -d -m u:" + std::to_string(AsPlayer().uid) + ":rw '" + s.dir.string() + "' 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "no access lists here (setfacl failed on " << s.dir << ")";
    auto attributes = [&] {
        std::string names(1024, '\0');
        const ssize_t size = listxattr(file.c_str(), names.data(), names.size());
        return size < 0 ? std::string("(cannot list)") : names.substr(0, static_cast<size_t>(size));
    };
    const std::string before = attributes();
    const ino_t inodeBefore = statOf(file).st_ino;

    test::RunResult run = s.exitRun();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(file), OLD_FILE_SAVED);
    EXPECT_NE(statOf(file).st_ino, inodeBefore) << "a new copy renamed into place, made in the folder";
    EXPECT_EQ(attributes(), before) << "the saved file has attributes the old one had not";
    EXPECT_EQ(modeOf(file), 0640u);
}

// A score on the disk as soon as it is in the table.

TEST(SaveAtNameEntry, TheScoreIsOnTheDiskBeforeTheTableIsShown) {
    ScratchFolder folder;
    writeFile("hiscore.hi", OLD_FILE);
    Machine m("at 0.5 type \"KIM\"\nat 1.0 tap Enter\nat 1.5 close\n");
    loadHighScores(m.game);
    m.game.state.score = 500;
    // The window is closed while the table is shown: nothing saves after.
    EXPECT_THROW(runGameOver(m.game), CloseRequested);
    EXPECT_EQ(readFile("hiscore.hi"),
              scoreFile(scoreEntry("ANNA", 900) + scoreEntry("KIM", 500) + scoreEntry("BO", 20)));
}

TEST(SaveAtNameEntry, AScoreEnteredSurvivesSIGKILL) {
    Scores s;
    writeFile(s / "hiscore.hi", OLD_FILE);
    writeFile(s.root / "game.txt", nameScript("Kim"));
    pid_t pid = test::startProgram(
        {"--headless", "--script", (s.root / "game.txt").string(), "--max-seconds", "100000"}, s.dir);
    // The file changes while the program still runs, on the table screen.
    bool saved = false;
    for (int i = 0; i < 2000 && !saved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        saved = readFile(s / "hiscore.hi").find("Kim") != std::string::npos;
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "still running";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ASSERT_TRUE(saved);
    std::string file = readFile(s / "hiscore.hi");
    ASSERT_EQ(file.size(), 147u);
    // Between ANNA and BO: the game scores a few dozen points.
    EXPECT_EQ(file.substr(0, 7 + 14), OLD_FILE_SAVED.substr(0, 7 + 14));
    EXPECT_EQ(file.substr(7 + 14, 10), "Kim       ");
    EXPECT_EQ(file.substr(7 + 28, 14), scoreEntry("BO", 20));
}

// A back end that shows warnings its own way (in a window, say).
struct WarnedPlatform : HeadlessPlatform {
    explicit WarnedPlatform(const std::string& script)
        : HeadlessPlatform([&] {
              HeadlessOptions o;
              o.script = parseScript(script, "test script");
              return o;
          }()) {}
    void warn(const std::string& message) override { warnings.push_back(message); }
    std::vector<std::string> warnings;
};

// A failed save at name entry does not end the game: it is told once, the
// table is shown, and the entry waits for the next save.
TEST(SaveAtNameEntry, AFailedSaveIsToldAndTriedAgainLater) {
    ScratchFolder folder;
    fs::create_directory("scores");
    writeFile("scores/hiscore.hi", OLD_FILE);
    const std::string answer = "at 0.5 type \"KIM\"\nat 1.0 tap Enter\nat 1.5 tap Space\nat 2.5 type \"n\"\n";
    WarnedPlatform platform(answer);
    Game game(platform);
    game.highScoreFile = "scores/hiscore.hi";
    loadHighScores(game);
    fs::remove_all("scores");

    game.state.score = 500;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runGameOver(game), NextStep::BackToMenu);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "told through the back end alone";
    EXPECT_EQ(platform.warnings, std::vector<std::string>{"scores: No such file or directory"});
    const std::string withKim = scoreEntry("ANNA", 900) + scoreEntry("KIM", 500) + scoreEntry("BO", 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&game.highScores), 42), withKim);

    // The folder is back: the next name entry saves both.
    fs::create_directory("scores");
    writeFile("scores/hiscore.hi", OLD_FILE);
    Machine next(answer);
    next.game.highScoreFile = game.highScoreFile;
    next.game.highScores = game.highScores;
    next.game.scoreFileSeen = game.scoreFileSeen;
    next.game.unsavedEntries = game.unsavedEntries;
    next.game.state.score = 700;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runGameOver(next.game), NextStep::BackToMenu);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile("scores/hiscore.hi"), scoreFile(scoreEntry("ANNA", 900) + scoreEntry("KIM", 700) +
                                                       scoreEntry("KIM", 500) + scoreEntry("BO", 20)));
    EXPECT_TRUE(next.game.unsavedEntries.empty());

    // Where the back end does not show them itself, warnings go to stderr.
    testing::internal::CaptureStderr();
    next.platform.warn("a warning");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tumbrill: a warning\n");
}

// Ctrl+C, SIGTERM and SIGHUP (the terminal closed) leave as Exit does,
// through the save.
TEST(SaveAtNameEntry, CloseSignalsLeaveThroughTheSave) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Scores s;
        writeFile(s / "hiscore.hi", OLD_FILE);
        writeFile(s.root / "wait.txt", "at 0.5 state ready.json\n");
        pid_t pid = test::startProgram(
            {"--headless", "--script", (s.root / "wait.txt").string(), "--max-seconds", "100000"}, s.dir);
        for (int i = 0; i < 2000 && !fs::exists(s / "ready.json"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(readFile(s / "hiscore.hi"), OLD_FILE_SAVED);
    }
}

// Copies of the game sharing one file.

HighScoreEntry entryOf(const std::string& name, int32_t score) {
    HighScoreEntry e{};
    std::string bytes = scoreEntry(name, score);
    std::memcpy(&e, bytes.data(), sizeof e);
    return e;
}

// What a name entry does to the table, and what waits for the save.
void enter(Game& game, const std::string& name, int32_t score) {
    HighScoreEntry e = entryOf(name, score);
    insertHighScore(game.highScores, e);
    game.unsavedEntries.push_back(e);
}

// A score file whose path is as long as the system takes (4,095
// characters) loads, and saves too: the new copy is made by a short name
// inside its folder; and where there is no file yet, so is its lock.
TEST(CarefulSave, AScorePathAsLongAsTheSystemTakesIsSaved) {
    ScratchFolder folder;
    const fs::path start = fs::current_path();
    std::string path = folder.path().string();
    const std::string name = "hiscore.hi";
    while (path.size() + 1 + name.size() < 4095) {
        std::string part(std::min<size_t>(200, 4095 - path.size() - 2 - name.size()), 'd');
        ASSERT_EQ(mkdir(part.c_str(), 0755), 0) << std::strerror(errno);
        ASSERT_EQ(chdir(part.c_str()), 0);
        path += "/" + part;
    }
    path += "/" + name;
    ASSERT_EQ(path.size(), 4095u);
    writeFile(name, OLD_FILE);
    fs::current_path(start);

    Machine m;
    m.game.highScoreFile = path;
    loadHighScores(m.game);
    enter(m.game, "KIM", 500);
    EXPECT_NO_THROW(saveHighScores(m.game));
    Machine again;
    again.game.highScoreFile = path;
    loadHighScores(again.game);
    EXPECT_EQ(again.game.highScores.entries[1].name[0], 'K');

    ASSERT_TRUE(fs::remove(path));
    Machine first;
    first.game.highScoreFile = path;
    loadHighScores(first.game);
    enter(first.game, "BO", 20);
    EXPECT_NO_THROW(saveHighScores(first.game));
    EXPECT_EQ(folderContents(fs::path(path).parent_path()), std::vector<std::string>{name}) << "the lock is gone";
}

// A score file of a name as long as a folder takes (251 to 255 bytes) that
// is not there yet is saved: the name of its lock is cut as the new copy's
// is, the same for every copy of the game, so that their locks still
// exclude each other; and no lock is left.
TEST(CarefulSave, ANewScoreFileOfTheLongestNamesIsSavedUnderItsLock) {
    for (size_t length : {251u, 253u, 255u}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        ScratchFolder folder;
        const std::string name(length, 'n');
        {
            FileLock held(name, std::chrono::seconds(1));
            EXPECT_THROW(FileLock(name, std::chrono::milliseconds(50)), FileError);
        }
        Machine m;
        m.game.highScoreFile = name;
        loadHighScores(m.game);
        enter(m.game, "KIM", 500);
        EXPECT_NO_THROW(saveHighScores(m.game));
        EXPECT_EQ(folderContents(folder.path()), std::vector<std::string>{name});
    }
}

TEST(SharedFile, WhatAnotherCopySavedMeanwhileStays) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int32_t>> first, second;  // entered by each copy
        std::string file;                                            // after both saved, first copy first
    };
    const Case cases[] = {
        {"a copy on the title screen saves nothing of its own",
         {{"A", 500}},
         {},
         scoreFile(scoreEntry("ANNA", 900) + scoreEntry("A", 500) + scoreEntry("BO", 20))},
        {"each copy's entry in its place",
         {{"A", 500}},
         {{"B", 30}, {"C", 1000}},
         scoreFile(scoreEntry("C", 1000) + scoreEntry("ANNA", 900) + scoreEntry("A", 500) + scoreEntry("B", 30) +
                   scoreEntry("BO", 20))},
        // As at name entry: the entry saved later goes before an equal one.
        {"equal scores: the later save's entry stands first",
         {{"A", 500}},
         {{"B", 500}},
         scoreFile(scoreEntry("ANNA", 900) + scoreEntry("B", 500) + scoreEntry("A", 500) + scoreEntry("BO", 20))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeFile("hiscore.hi", OLD_FILE);
        Machine first, second;
        loadHighScores(first.game);
        loadHighScores(second.game);
        for (const auto& [name, score] : c.first) enter(first.game, name, score);
        for (const auto& [name, score] : c.second) enter(second.game, name, score);
        saveHighScores(first.game);
        saveHighScores(second.game);
        EXPECT_EQ(readFile("hiscore.hi"), c.file);
        // The second copy's table is now the file's.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&second.game.highScores), 140), c.file.substr(7));
        // And the first copy's next save keeps it all.
        saveHighScores(first.game);
        EXPECT_EQ(readFile("hiscore.hi"), c.file);
    }
}

TEST(SharedFile, ADamagedFileIsRefusedAndLeftAsItIs) {
    ScratchFolder folder;
    writeFile("hiscore.hi", OLD_FILE);
    Machine m;
    loadHighScores(m.game);
    enter(m.game, "A", 500);
    const HighScoreTable table = m.game.highScores;
    const std::string damaged = OLD_FILE.substr(0, 100);
    writeFile("hiscore.hi", damaged);
    try {
        saveHighScores(m.game);
        ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "hiscore.hi: Bad file mode");
    }
    EXPECT_EQ(readFile("hiscore.hi"), damaged);
    EXPECT_EQ(std::memcmp(&m.game.highScores, &table, sizeof table), 0);
    EXPECT_EQ(m.game.unsavedEntries.size(), 1u);
}

// Two copies load the same file, enter a score each and save at the same
// moment, round after round (the first round with no file yet), while the test reads the file as fast as it can. Every look
// finds a whole table, and after every round both new entries are in it,
// each in its place: the file is the model table byte for byte.
TEST(SharedFile, TwoCopiesSavingAtOnceLoseNothing) {
    ScratchFolder folder;
    HighScoreTable model{};
    int looks = 0;
    for (int round = 0; round < 150; ++round) {
        int go[2], ready[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(ready), 0);
        std::array<pid_t, 2> copies{};
        for (int copy = 0; copy < 2; ++copy) {
            copies[copy] = fork();
            if (copies[copy] == 0) {
                close(go[1]);
                close(ready[0]);
                Machine m;
                int status = 0;
                try {
                    loadHighScores(m.game);
                    // Both have loaded the same file before either saves.
                    char c = 'r';
                    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
                    enter(m.game, copy == 0 ? "A" : "B", 2 * round + copy + 1);
                    saveHighScores(m.game);
                } catch (const FatalError& e) {
                    std::fprintf(stderr, "copy %d: %s\n", copy, e.what());
                    status = 1;
                }
                _exit(status);
            }
        }
        close(go[0]);
        close(ready[1]);
        char loaded[2];
        ASSERT_EQ(read(ready[0], loaded, 1) + read(ready[0], loaded + 1, 1), 2);
        close(ready[0]);
        ASSERT_EQ(write(go[1], "ab", 2), 2);
        close(go[1]);
        std::array<bool, 2> done{};
        while (!done[0] || !done[1]) {
            if (fs::exists("hiscore.hi")) {
                std::string file = readFile("hiscore.hi");
                ASSERT_EQ(file.size(), 147u) << "round " << round;
                ++looks;
            }
            for (int copy = 0; copy < 2; ++copy) {
                int status = 0;
                if (done[copy] || waitpid(copies[copy], &status, WNOHANG) != copies[copy]) continue;
                done[copy] = true;
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ", copy " << copy;
            }
        }
        insertHighScore(model, entryOf("A", 2 * round + 1));
        insertHighScore(model, entryOf("B", 2 * round + 2));
        std::string expected = scoreFile(std::string(reinterpret_cast<const char*>(&model), sizeof model));
        ASSERT_EQ(readFile("hiscore.hi"), expected) << "round " << round;
        ASSERT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "round " << round;
    }
    std::printf("%d looks at the file while it was saved\n", looks);
}

// The save's lock shuts out every other lock, even one that only reads:
// with the file there (its own lock) and without (the lock file's). Held,
// another lock cannot be had; where another program holds one, the save's
// lock waits and gives up.
TEST(SharedFile, TheLockIsExclusiveWithTheFileAndWithout) {
    using namespace std::chrono_literals;
    for (bool fileThere : {true, false}) {
        SCOPED_TRACE(fileThere ? "the file there" : "no file yet");
        ScratchFolder folder;
        if (fileThere) writeFile("hiscore.hi", OLD_FILE);
        const char* locked = fileThere ? "hiscore.hi" : "hiscore.hi.lock";
        for (int other : {LOCK_SH, LOCK_EX}) {
            SCOPED_TRACE(other == LOCK_SH ? "a shared lock" : "an exclusive lock");
            {
                FileLock lock("hiscore.hi", 1s);
                const int fd = open(locked, O_RDONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0) << locked << ": " << std::strerror(errno);
                EXPECT_EQ(flock(fd, other | LOCK_NB), -1) << "another lock taken beside the save's";
                EXPECT_EQ(errno, EWOULDBLOCK);
                close(fd);
            }
            const int fd = open(locked, O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_EQ(flock(fd, other), 0);
            try {
                FileLock lock("hiscore.hi", 50ms);
                ADD_FAILURE() << "the save's lock was taken beside another";
            } catch (const FileError& e) {
                EXPECT_EQ(e.kind, FileError::Kind::Locked) << e.what();
            }
            close(fd);
            if (!fileThere) unlink(locked);
        }
    }
}

TEST(SharedFile, TheLockWaitsFiveSecondsAndNoLonger) {
    Scores s;
    writeFile(s / "hiscore.hi", OLD_FILE);
    int held = open((s / "hiscore.hi").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    TimedRun run = runWithin({"--headless", "--script", (s.root / "exit.txt").string()}, s.dir, 60);
    close(held);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tumbrill: hiscore.hi: Locked by another program\n");
    EXPECT_GE(run.seconds, 5.0);
    EXPECT_LT(run.seconds, 20.0) << "the wait went on past its five seconds";
    EXPECT_EQ(readFile(s / "hiscore.hi"), OLD_FILE);

    // Let go while the save waits, the lock is taken and the save made.
    held = open((s / "hiscore.hi").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    pid_t pid = test::startProgram({"--headless", "--script", (s.root / "exit.txt").string()}, s.dir);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    close(held);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(s / "hiscore.hi"), OLD_FILE_SAVED);
}

}  // namespace
}  // namespace tumbrill
