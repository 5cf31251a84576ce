// SPDX-License-Identifier: MIT
// The save when the system fails it where no real disk can be made to:
// a flush or a close that reports an error, a rename refused, no lock to be
// had, an owner that cannot be given, a new copy that cannot be named. The calls are this program's own
// (the game's code is linked into it), each passed on to the system unless
// a test has armed it to fail.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "frontend/score_file.h"
#include "support/test_support.h"

namespace {

// The next call of this name, after `skip` others, fails with `error`; or,
// with no error, goes through after `meanwhile` has run (what another copy
// of the game does at that moment).
struct Fault {
    std::string call;
    int error = 0;
    int skip = 0;
    std::function<void()> meanwhile = {};
};
Fault fault;
Fault thenFault;  // armed once `fault` has come

bool failsNow(const char* call) {
    if (fault.call != call) return false;
    if (fault.skip-- > 0) return false;
    Fault armed = std::move(fault);
    fault = std::move(thenFault);
    thenFault = {};
    if (armed.meanwhile) {
        armed.meanwhile();
        return false;
    }
    errno = armed.error;
    return true;
}

template <typename F>
F* real(const char* name) {
    return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

// A folder whose file system makes no file without a name (O_TMPFILE).
bool noUnnamedFiles = false;
// The new copies asked for without a name: a save that writes the file in
// place from the start asks for none.
int unnamedCopiesAsked = 0;

}  // namespace

extern "C" {
int fsync(int fd) { return failsNow("fsync") ? -1 : real<int(int)>("fsync")(fd); }
int close(int fd) { return failsNow("close") ? (real<int(int)>("close")(fd), -1) : real<int(int)>("close")(fd); }
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    return failsNow("rename")
               ? -1
               : real<int(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}
int flock(int fd, int operation) { return failsNow("flock") ? -1 : real<int(int, int)>("flock")(fd, operation); }
int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return failsNow("linkat")
               ? -1
               : real<int(int, const char*, int, const char*, int)>("linkat")(fromFolder, from, toFolder, to, flags);
}
int fchown(int fd, uid_t owner, gid_t group) {
    return failsNow("fchown") ? -1 : real<int(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}
int openat(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    const mode_t mode = (flags & O_CREAT) || unnamed ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    unnamedCopiesAsked += unnamed;
    if (unnamed && noUnnamedFiles) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real<int(int, const char*, int, ...)>("openat")(folder, path, flags, mode);
}
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    return failsNow("renameat2") ? -1
                                 : real<int(int, const char*, int, const char*, unsigned)>("renameat2")(
                                       fromFolder, from, toFolder, to, flags);
}
ssize_t readlink(const char* path, char* buffer, size_t size) {
    return failsNow("readlink") ? -1 : real<ssize_t(const char*, char*, size_t)>("readlink")(path, buffer, size);
}
int unlinkat(int folder, const char* path, int flags) {
    return failsNow("unlinkat") ? -1 : real<int(int, const char*, int)>("unlinkat")(folder, path, flags);
}
}

namespace tumbrill {
namespace {

namespace fs = std::filesystem;
using test::Machine;
using test::readFile;
using test::scoreEntry;
using test::scoreFileBytes;
using test::ScratchFolder;
using test::writeFile;

const std::string OLD_FILE = scoreFileBytes(scoreEntry("ANNA", 900));
const std::string NEW_FILE = scoreFileBytes(scoreEntry("ANNA", 900) + scoreEntry("KIM", 500));

ino_t inodeOf(const char* path) {
    struct stat st {};
    stat(path, &st);
    return st.st_ino;
}

// A name entry's new entry, waiting for the save.
void enter(Game& game, const std::string& name, int32_t score) {
    HighScoreEntry entry{};
    std::memcpy(&entry, scoreEntry(name, score).data(), sizeof entry);
    insertHighScore(game.highScores, entry);
    game.unsavedEntries.push_back(entry);
}

std::vector<std::string> folderContentsNow() { return test::folderContents("."); }

// A save of a new entry made in a child process with the faults that `arm`
// sets; whether a signal ended it.
bool killedSave(const std::function<void()>& arm) {
    pid_t killed = fork();
    if (killed == 0) {
        Machine m;
        loadHighScores(m.game);
        enter(m.game, "KIM", 500);
        arm();
        try {
            saveHighScores(m.game);
        } catch (...) {}
        _exit(0);
    }
    int status = 0;
    waitpid(killed, &status, 0);
    return WIFSIGNALED(status);
}

size_t namesInFolder() {
    return static_cast<size_t>(std::distance(fs::directory_iterator("."), fs::directory_iterator()));
}

// One save of a new entry over the old file with one call failing.
struct Outcome {
    std::string error;  // empty: the save went through
    std::string file;
    bool sameFile;  // the old file was rewritten where it stands
    uid_t owner;
    int copiesAsked;  // new copies asked for without a name
};
Outcome saveNow(const Fault& armed, Machine* machine = nullptr) {
    Machine own;
    Machine& m = machine ? *machine : own;
    loadHighScores(m.game);
    enter(m.game, "KIM", 500);
    ino_t before = inodeOf("hiscore.hi");
    Outcome outcome;
    unnamedCopiesAsked = 0;
    fault = armed;
    try {
        saveHighScores(m.game);
    } catch (const FatalError& e) {
        outcome.error = e.what();
    }
    fault = {};
    outcome.file = readFile("hiscore.hi");
    outcome.sameFile = inodeOf("hiscore.hi") == before;
    struct stat st {};
    stat("hiscore.hi", &st);
    outcome.owner = st.st_uid;
    outcome.copiesAsked = unnamedCopiesAsked;
    return outcome;
}

// The same with the old file written first, and given `owner` when not 0.
Outcome saveWith(const Fault& armed, uid_t owner = 0, Machine* machine = nullptr) {
    writeFile("hiscore.hi", OLD_FILE);
    if (owner != 0) {
        EXPECT_EQ(chown("hiscore.hi", owner, owner), 0);
    }
    return saveNow(armed, machine);
}

TEST(SaveSystemFaults, AFailedCallIsToldWithItsPathAndLeavesNothingBehind) {
    struct Case {
        const char* what;
        Fault fault;
        const char* message;  // a pattern
    };
    const Case cases[] = {
        {"the new copy cannot be flushed", {"fsync", EIO}, R"(hiscore\.hi\.\w{6}: Input/output error)"},
        {"the new copy reports an error as it is closed", {"close", EIO}, R"(hiscore\.hi\.\w{6}: Input/output error)"},
        {"a flush that finds the disk full", {"fsync", ENOSPC}, R"(hiscore\.hi\.\w{6}: Disk full)"},
        {"the rename is refused", {"rename", EBUSY}, R"(hiscore\.hi: Device or resource busy)"},
        {"the lock cannot be taken", {"flock", ENOLCK}, R"(hiscore\.hi: No locks available)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        Outcome o = saveWith(c.fault);
        EXPECT_TRUE(std::regex_match(o.error, std::regex(c.message))) << o.error;
        EXPECT_EQ(o.file, OLD_FILE);
        EXPECT_EQ(namesInFolder(), 1u);
    }
}

// Where the save rewrites the file where it stands (a file with a second
// name, a folder the player may not write), a flush or a close that fails
// is told too, and the entries wait for the next save: nothing is taken for
// saved that may not be on the disk.
TEST(SaveSystemFaults, AFailedFlushInPlaceIsToldAndTheEntriesWait) {
    struct Case {
        const char* what;
        Fault fault;
        bool lockedFolder;  // else the file has a second name
    };
    const Case cases[] = {
        {"a hard-linked file that cannot be flushed", {"fsync", EIO}, false},
        {"a hard-linked file that reports an error as it is closed", {"close", EIO}, false},
        {"a hard-linked file on a full disk", {"fsync", ENOSPC}, false},
        {"a file in a folder the player may not write, not flushed", {"fsync", EIO}, true},
        {"the same, an error as it is closed", {"close", EIO}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeFile("hiscore.hi", OLD_FILE);
        if (!c.lockedFolder) {
            ASSERT_EQ(link("hiscore.hi", "second-name"), 0) << std::strerror(errno);
        }
        const std::string expected =
            c.fault.error == ENOSPC ? "hiscore.hi: Disk full" : "hiscore.hi: Input/output error";
        auto save = [&] {
            Machine m;
            loadHighScores(m.game);
            enter(m.game, "KIM", 500);
            const ino_t before = inodeOf("hiscore.hi");
            std::string error;
            fault = c.fault;
            try {
                saveHighScores(m.game);
            } catch (const FatalError& e) {
                error = e.what();
            }
            fault = {};
            return error + "|" + std::to_string(m.game.unsavedEntries.size()) + "|" +
                   (inodeOf("hiscore.hi") == before ? "in place" : "renamed");
        };
        std::string outcome;
        if (c.lockedFolder) {
            chmod(".", 0555);
            outcome = test::asUnprivilegedUser(save, {"hiscore.hi"});
            chmod(".", 0755);
        } else {
            outcome = save();
        }
        EXPECT_EQ(outcome, expected + "|1|in place");
        if (!c.lockedFolder) {
            EXPECT_EQ(readFile("second-name"), readFile("hiscore.hi")) << "one file, two names";
        }
    }
}

// A link to the score file, replaced as the save reads it by a longer one
// than the link it looked at: what was read is not taken for where the
// link leads, and no file is made there.
TEST(SaveSystemFaults, ALinkThatGrowsAsItIsReadIsToldAndFollowedNowhere) {
    ScratchFolder folder;
    writeFile("real.hi", OLD_FILE);
    ASSERT_EQ(symlink("real.hi", "hiscore.hi"), 0) << std::strerror(errno);
    std::string longer;
    while (longer.size() < 300) longer += "./";
    longer += "real.hi";
    Machine m;
    loadHighScores(m.game);
    enter(m.game, "KIM", 500);
    fault = {"readlink", 0, 0, [&] {
                 ASSERT_EQ(unlink("hiscore.hi"), 0);
                 ASSERT_EQ(symlink(longer.c_str(), "hiscore.hi"), 0);
             }};
    std::string error;
    try {
        saveHighScores(m.game);
    } catch (const FatalError& e) {
        error = e.what();
    }
    fault = {};
    EXPECT_EQ(error, "hiscore.hi: Link changed while read");
    EXPECT_EQ(readFile("real.hi"), OLD_FILE);
    EXPECT_EQ(folderContentsNow(), (std::vector<std::string>{"hiscore.hi", "real.hi"}));
}

TEST(SaveSystemFaults, TheFolderThatCannotBeFlushedIsToldAfterTheRename) {
    ScratchFolder folder;
    // The first flush is the new copy's, the second the folder's.
    Outcome o = saveWith({"fsync", EIO, 1});
    EXPECT_TRUE(std::regex_match(o.error, std::regex(".*/tumbrill-test-\\w+: Input/output error"))) << o.error;
    EXPECT_EQ(o.file, NEW_FILE) << "the new file is in place, but its name may not be on the disk yet";
    EXPECT_EQ(namesInFolder(), 1u);
}

// Once the new file is in place its entries are saved: the next save adds
// none of them again, and flushes the folder once more, telling again when
// it still cannot.
TEST(SaveSystemFaults, EntriesInPlaceAreSavedOnceThoughTheFolderFlushFailed) {
    ScratchFolder folder;
    Machine m;
    saveWith({"fsync", EIO, 1}, 0, &m);
    EXPECT_TRUE(m.game.unsavedEntries.empty());
    const std::regex folderFailed(".*/tumbrill-test-\\w+: Input/output error");
    for (const char* step : {"the flush fails again", "the flush goes through", "nothing left to do"}) {
        SCOPED_TRACE(step);
        std::string error;
        if (step[4] == 'f') fault = {"fsync", EIO};
        try {
            saveHighScores(m.game);
        } catch (const FatalError& e) {
            error = e.what();
        }
        fault = {};
        EXPECT_EQ(std::regex_match(error, folderFailed), step[4] == 'f') << error;
        EXPECT_EQ(readFile("hiscore.hi"), NEW_FILE);
    }
}

// Another copy's save, just as this one takes its lock: renamed over the
// file this one opened, or made while this one found none and locked the
// lock file beside it. The save locks the file the path names in the end,
// merges with what the other copy wrote and leaves no lock file.
TEST(SaveSystemFaults, AnotherCopysSaveAsTheLockIsTakenIsMerged) {
    const std::string otherFile = scoreFileBytes(scoreEntry("ANNA", 900) + scoreEntry("BO", 700));
    const std::string merged = scoreFileBytes(scoreEntry("ANNA", 900) + scoreEntry("BO", 700) + scoreEntry("KIM", 500));
    struct Case {
        const char* what;
        bool fileThere;
    };
    for (const Case& c : {Case{"a new file renamed over the one locked", true},
                          Case{"the file made while the lock file was locked", false}}) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        if (c.fileThere) writeFile("hiscore.hi", OLD_FILE);
        Machine m;
        loadHighScores(m.game);
        enter(m.game, "KIM", 500);
        fault = {"flock", 0, 0, [&] {
                     writeFile("other", otherFile);
                     ASSERT_EQ(rename("other", "hiscore.hi"), 0);
                 }};
        saveHighScores(m.game);
        fault = {};
        EXPECT_EQ(readFile("hiscore.hi"), merged);
        EXPECT_EQ(namesInFolder(), 1u);
    }
}

// A save killed between naming its new copy and renaming it leaves the
// copy; the next save removes it once it is a minute old, and with it no
// file the game did not make, even one of a name like it. A younger copy
// may be another copy's save under way, and stays.
TEST(SaveSystemFaults, ACopyLeftByAKilledSaveIsRemovedByTheNext) {
    struct Case {
        const char* what;
        Fault before;  // armed in the killed save, before the kill at its rename
        time_t age;    // of the copy left, in seconds, when the next save comes
    };
    for (const Case& c :
         {Case{"a copy made without a name", {}, 120}, Case{"a copy made with one", {"linkat", ENOENT}, 120},
          Case{"a copy less than a minute old", {}, 30}}) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeFile("hiscore.hi", OLD_FILE);
        writeFile("hiscore.hi.backup", OLD_FILE);  // the player's: a name of the same shape
        writeFile("hiscore.hi.copy12", NEW_FILE);
        ASSERT_TRUE(killedSave([&] {
            const Fault kill{"rename", 0, 0, [] { raise(SIGKILL); }};
            fault = c.before.call.empty() ? kill : c.before;
            thenFault = c.before.call.empty() ? Fault{} : kill;
        })) << "the save was not killed";
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(".")) {
            std::string name = e.path().filename().string();
            if (name.size() == 17 && name.rfind("hiscore.hi.", 0) == 0 && name != "hiscore.hi.backup" &&
                name != "hiscore.hi.copy12")
                left.push_back(name);
        }
        ASSERT_EQ(left.size(), 1u) << "the kill left no copy behind";
        EXPECT_EQ(readFile(left[0]), NEW_FILE);
        const timespec long_ago[2] = {{UTIME_OMIT, UTIME_OMIT}, {time(nullptr) - 120, 0}};
        for (const char* name : {"hiscore.hi.backup", "hiscore.hi.copy12"})
            ASSERT_EQ(utimensat(AT_FDCWD, name, long_ago, 0), 0);
        const timespec made[2] = {{UTIME_OMIT, UTIME_OMIT}, {time(nullptr) - c.age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, left[0].c_str(), made, 0), 0);

        Machine next;
        loadHighScores(next.game);
        enter(next.game, "BO", 20);
        saveHighScores(next.game);
        const bool removed = c.age >= 60;
        EXPECT_EQ(fs::exists(left[0]), !removed);
        EXPECT_EQ(readFile("hiscore.hi.backup"), OLD_FILE);
        EXPECT_EQ(readFile("hiscore.hi.copy12"), NEW_FILE);
        EXPECT_EQ(namesInFolder(), removed ? 3u : 4u);
    }
}

// Where the folder makes no file without a name, the new copy is made under
// letters of chance, empty and without access bits, and then given its
// mark (by a rename that takes no other file's name, or a second name and
// the first one taken away). A save killed at any of these steps leaves
// only names that the next save, a minute later, removes; a player's files
// of names like them stay.
TEST(SaveSystemFaults, WithoutUnnamedFilesAKilledSaveLeavesNothingTheNextKeeps) {
    const Fault kill{"", 0, 0, [] { raise(SIGKILL); }};
    auto killAt = [&](const char* call) { return Fault{call, 0, 0, kill.meanwhile}; };
    struct Case {
        const char* what;
        Fault first, then;
    };
    const Case cases[] = {
        {"killed before its mark", killAt("renameat2"), {}},
        {"a folder that cannot rename without replacing, killed before the second name",
         {"renameat2", EINVAL},
         killAt("linkat")},
        {"killed with both names", {"renameat2", EINVAL}, killAt("unlinkat")},
        {"killed once it is marked and written", killAt("rename"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeFile("hiscore.hi", OLD_FILE);
        writeFile("hiscore.hi.backup", OLD_FILE);  // the player's files, of names like a copy's
        writeFile("hiscore.hi.empty1", "");
        const std::vector<std::string> players = folderContentsNow();
        ASSERT_TRUE(killedSave([&] {
            noUnnamedFiles = true;
            fault = c.first;
            thenFault = c.then;
        })) << "the save was not killed";
        std::vector<std::string> left = folderContentsNow();
        ASSERT_GT(left.size(), players.size()) << "the kill left nothing behind";
        for (const std::string& name : left) {
            struct stat st {};
            ASSERT_EQ(stat(name.c_str(), &st), 0) << name;
            // A copy not yet marked holds nothing, and nobody may read or write it.
            if (std::find(players.begin(), players.end(), name) == players.end() && st.st_size == 0) {
                EXPECT_EQ(st.st_mode & 07777, 0u) << name;
            }
        }
        const timespec longAgo[2] = {{UTIME_OMIT, UTIME_OMIT}, {time(nullptr) - 120, 0}};
        for (const std::string& name : left) ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), longAgo, 0), 0);

        noUnnamedFiles = true;
        Machine next;
        loadHighScores(next.game);
        enter(next.game, "BO", 20);
        saveHighScores(next.game);
        noUnnamedFiles = false;
        EXPECT_EQ(folderContentsNow(), players);
        EXPECT_EQ(readFile("hiscore.hi.backup"), OLD_FILE);
    }
}

TEST(SaveSystemFaults, WithoutLocksOrOwnersTheSaveStillGoesThrough) {
    struct Case {
        const char* what;
        Fault fault;
        uid_t owner;    // of the file, 0 for the test's own
        bool byPlayer;  // saved by an unprivileged player, not by the file's owner
        const char* way;
    };
    const bool root = geteuid() == 0;
    const Case cases[] = {
        // A browser's file system or a network disk without flock.
        {"a system without advisory locks", {"flock", ENOSYS}, 0, false, "renamed"},
        {"locks the file system does not support", {"flock", EOPNOTSUPP}, 0, false, "renamed"},
        // The new copy is written without a name and named once it is on
        // the disk; where it cannot be named (no /proc), it is written
        // again under a name of its own.
        {"an unnamed copy that cannot be named", {"linkat", ENOENT}, 0, false, "renamed"},
        // Root gives the new copy the old file's owner: renamed like any other.
        {"another user's file saved by root", {}, 1234, false, "renamed"},
        // The new copy cannot be given the old file's owner: the file is
        // rewritten where it stands, and keeps it.
        {"an owner that cannot be given", {"fchown", EPERM}, 1234, false, "in place after a copy"},
        // A player who could not give a new copy the owner writes another
        // user's file in place at once, though the folder would take a copy.
        {"another user's file in a folder the player may write", {}, 0, true, "in place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.owner != 0 || c.byPlayer) && !root) continue;  // giving a file away takes root
        ScratchFolder folder;
        Outcome o;
        if (c.byPlayer) {
            writeFile("hiscore.hi", OLD_FILE);
            chmod("hiscore.hi", 0666);
            chmod(".", 0777);
            // Told back field by field, each ended by a zero byte, the file's bytes last.
            std::string said = test::asUnprivilegedUser([&] {
                Outcome p = saveNow(c.fault);
                return p.error + '\0' + std::to_string(p.sameFile) + '\0' + std::to_string(p.owner) + '\0' +
                       std::to_string(p.copiesAsked) + '\0' + p.file;
            });
            chmod(".", 0700);
            std::vector<std::string> fields;
            size_t at = 0;
            for (size_t end; fields.size() < 4 && (end = said.find('\0', at)) != std::string::npos; at = end + 1)
                fields.push_back(said.substr(at, end - at));
            ASSERT_EQ(fields.size(), 4u) << "the player's save told nothing";
            o = {fields[0], said.substr(at), fields[1] == "1", static_cast<uid_t>(std::stoul(fields[2])),
                 std::stoi(fields[3])};
        } else {
            o = saveWith(c.fault, c.owner);
        }
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.file, NEW_FILE);
        EXPECT_EQ(!o.sameFile         ? "renamed"
                  : o.copiesAsked > 0 ? "in place after a copy"
                                      : "in place",
                  std::string(c.way));
        EXPECT_EQ(o.owner, c.owner);
        EXPECT_EQ(namesInFolder(), 1u);
    }
}

}  // namespace
}  // namespace tumbrill
