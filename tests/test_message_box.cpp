// SPDX-License-Identifier: MIT
// The text of the desktop's message boxes, wrapped and cut to a size a box
// can show, and the damaged score file set aside without replacing anything,
// and only while it is the damaged file the box was about.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/message_box.h"
#include "cli/set_aside.h"
#include "files/careful_file.h"
#include "platform/close_signals.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using namespace std::string_literals;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

size_t characters(const std::string& line) {
    size_t count = 0;
    for (unsigned char c : line) count += (c & 0xC0) != 0x80;
    return count;
}

// No character of the line is cut in two (the only ones in the cases are
// two bytes long).
bool wholeCharacters(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) == 0x80) return false;
        if ((c & 0xE0) == 0xC0 && (i + 1 == line.size() || (line[++i] & 0xC0) != 0x80)) return false;
    }
    return true;
}

// What the box keeps of the text: its words in order, spaces and line ends aside.
std::string wordsOf(const std::string& text) {
    std::string words;
    for (char c : text)
        if (c != ' ' && c != '\n') words += c;
    return words;
}

TEST(MessageBoxText, IsWrappedIntoShortLinesKeepingEveryWord) {
    const std::string word72(72, 'x'), path5000 = "/home/" + std::string(4994, 'd');
    struct Case {
        std::string text;
        std::vector<std::string> lines;  // empty: only the limits are checked
    };
    const Case cases[] = {
        {"short", {"short"}},
        {"first\n\nsecond", {"first", "", "second"}},
        {word72, {word72}},
        {word72 + "y", {word72, "y"}},
        {"a " + word72, {"a", word72}},
        // Broken by characters, never inside one: 73 two-byte letters.
        {std::string(146, '\0'), {}},
        {"tumbrill: " + std::string(300, 'w') + " the end", {}},
        {"The score file " + path5000 + ": Bad file mode", {}},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        if (text.front() == '\0')
            for (size_t i = 0; i < text.size(); i += 2) text.replace(i, 2, "\xc3\xa9");
        std::string box = boxText(text);
        std::vector<std::string> lines = linesOf(box);
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines) << text;
        }
        EXPECT_LE(lines.size(), BOX_LINES) << box;
        for (const std::string& line : lines) {
            EXPECT_LE(characters(line), BOX_COLUMNS) << line;
            EXPECT_TRUE(wholeCharacters(line)) << line;
        }
        if (lines.size() < BOX_LINES) {
            EXPECT_EQ(wordsOf(box), wordsOf(text)) << box;
        }
    }
}

TEST(MessageBoxText, ALongTextIsCutAndSaysWhereTheRestIs) {
    std::string path = "/home/" + std::string(4994, 'd');
    std::vector<std::string> lines = linesOf(boxText("The score file " + path + ": Bad file mode\n\nMove it away."));
    ASSERT_EQ(lines.size(), BOX_LINES);
    EXPECT_EQ(lines.back(), "... (the whole message is on stderr)");
    EXPECT_EQ(lines[0], "The score file");
    EXPECT_EQ(lines[1], "/home/" + std::string(BOX_COLUMNS - 6, 'd'));
}

// A box as SDL shows one: a process of its own, waited for, which the
// player answers after `answer` (never: an alarm ends it after 20 s, so
// that no test leaves one behind). Tells the test that it is up through
// `up`; true when it was ended by SIGKILL.
bool showBoxStandIn(int up, std::optional<std::chrono::milliseconds> answer) {
    pid_t box = fork();
    if (box == 0) {
        if (answer) {
            std::this_thread::sleep_for(*answer);
            _exit(0);
        }
        alarm(20);
        for (;;) pause();
    }
    const char byte = 1;
    if (write(up, &byte, 1) != 1) return false;
    int status = 0;
    while (waitpid(box, &status, 0) < 0 && errno == EINTR) {}
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A close signal before the box, just before SDL starts the box's process,
// or while it is up: the box's process is ended at once and the box
// returns; without one, the box is up until the player answers. Each case
// is a process of its own (the signals are a process's), whose status
// tells what it saw.
TEST(MessageBoxSignals, ACloseSignalEndsTheBoxAndItsProcess) {
    enum Status { ENDED_BY_THE_SIGNAL = 10, NOT_SHOWN = 11, ANSWERED = 12, WRONG = 13 };
    enum When { NEVER, BEFORE_THE_BOX, BEFORE_ITS_PROCESS, WHILE_UP };
    struct Case {
        const char* what;
        int signal;
        When when;
        int status;
    };
    const Case cases[] = {
        {"SIGTERM while it is up", SIGTERM, WHILE_UP, ENDED_BY_THE_SIGNAL},
        {"SIGHUP while it is up", SIGHUP, WHILE_UP, ENDED_BY_THE_SIGNAL},
        {"Ctrl+C while it is up", SIGINT, WHILE_UP, ENDED_BY_THE_SIGNAL},
        {"SIGTERM before its process starts", SIGTERM, BEFORE_ITS_PROCESS, ENDED_BY_THE_SIGNAL},
        {"SIGTERM before it", SIGTERM, BEFORE_THE_BOX, NOT_SHOWN},
        {"no signal", 0, NEVER, ANSWERED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int up[2];
        ASSERT_EQ(pipe(up), 0);
        pid_t game = fork();
        if (game == 0) {
            close(up[0]);
            watchCloseSignals();
            if (c.when == BEFORE_THE_BOX) raise(c.signal);
            bool shown = false, killed = false;
            bool closed = showUnlessClosed([&] {
                shown = true;
                if (c.when == BEFORE_ITS_PROCESS) {  // the watch finds no process to end at first
                    raise(c.signal);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                killed = showBoxStandIn(up[1],
                                        c.when == NEVER ? std::optional(std::chrono::milliseconds(200)) : std::nullopt);
            });
            if (!shown) _exit(closed ? NOT_SHOWN : WRONG);
            if (closed && killed) _exit(ENDED_BY_THE_SIGNAL);
            _exit(!closed && !killed ? ANSWERED : WRONG);
        }
        close(up[1]);
        if (c.when != BEFORE_THE_BOX) {
            pollfd box = {up[0], POLLIN, 0};
            EXPECT_EQ(poll(&box, 1, 5000), 1) << "the box did not come up";
            if (c.when == WHILE_UP) kill(game, c.signal);
        }
        EXPECT_EQ(test::waitForExit(game, c.what), c.status);
        close(up[0]);
    }
}

TEST(SetAside, TakesTheFirstFreeNameAndReplacesNothing) {
    test::ScratchFolder folder;
    std::string path = (folder / "hiscore.hi").string();
    test::writeFile(path, "first");
    EXPECT_EQ(setAside(path, "first"), path + ".damaged");
    test::writeFile(path, "second");
    EXPECT_EQ(setAside(path, "second"), path + ".damaged-2");
    test::writeFile(path, "third");
    EXPECT_EQ(setAside(path, "third"), path + ".damaged-3");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(test::readFile(path + ".damaged"), "first");
    EXPECT_EQ(test::readFile(path + ".damaged-2"), "second");
    EXPECT_EQ(test::readFile(path + ".damaged-3"), "third");
}

// Two copies of the game show the damaged-table box at once. The first
// answers: the file is set aside, and a third copy saves a score into a
// new table. When the second answers, its file is no longer there: the new
// table stays whole, and nothing more is set aside. So for any file that
// is not, byte for byte, the damaged one the box was about.
TEST(SetAside, OnlyTheDamagedFileTheBoxWasAboutIsSetAside) {
    const std::string damaged = "\xfd\x00\x00"s;
    const std::string table = "\xfd\x00\x00\x00\x00\x02\x00AB"s;
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> meanwhile;  // while the second box is up
    };
    const Case cases[] = {
        {"a new table saved", [&](const std::string& path) { test::writeFile(path, table); }},
        {"the file mended by hand, one byte longer",
         [&](const std::string& path) { test::writeFile(path, damaged + "\x00"s); }},
        {"the file mended by hand, one byte shorter",
         [&](const std::string& path) { test::writeFile(path, damaged.substr(0, 2)); }},
        {"the file mended by hand, one byte other",
         [&](const std::string& path) { test::writeFile(path, "\xfd\x01\x00"s); }},
        {"no file any more", [](const std::string&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchFolder folder;
        std::string path = (folder / "hiscore.hi").string();
        test::writeFile(path, damaged);
        const std::string first = damaged, second = damaged;  // what each box was about
        EXPECT_EQ(setAside(path, first), path + ".damaged");
        c.meanwhile(path);
        const std::vector<std::string> before = test::folderContents(folder.path());
        const std::string there = std::filesystem::exists(path) ? test::readFile(path) : "";
        EXPECT_EQ(setAside(path, second), std::nullopt);
        EXPECT_EQ(test::folderContents(folder.path()), before) << "nothing set aside, nothing left behind";
        EXPECT_EQ(std::filesystem::exists(path) ? test::readFile(path) : "", there) << "the file there stays";
        EXPECT_EQ(test::readFile(path + ".damaged"), damaged);
    }
}

// The look waits for a save of another copy, under the same lock: while
// that copy holds it, nothing is set aside; once it lets go, the file is
// looked at as it then is.
TEST(SetAside, WaitsForASaveThatHoldsTheLock) {
    test::ScratchFolder folder;
    std::string path = (folder / "hiscore.hi").string();
    const std::string damaged = "\xfd";
    test::writeFile(path, damaged);
    const std::string table = "\xfd\x00\x00\x00\x00\x00\x00"s;
    std::optional<FileLock> save(std::in_place, path, std::chrono::seconds(1));
    std::optional<std::string> kept = "not looked";
    std::thread second([&] { kept = setAside(path, damaged); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(test::readFile(path), damaged) << "set aside while a save held the lock";
    test::writeFile(path, table);  // the save, in place
    save.reset();
    second.join();
    EXPECT_EQ(kept, std::nullopt);
    EXPECT_EQ(test::readFile(path), table);
}

TEST(SetAside, AFileThatCannotBeMovedIsNamedWithTheReason) {
    test::ScratchFolder folder;
    std::string path = (folder / "locked" / "hiscore.hi").string();
    std::filesystem::create_directory(folder / "locked");
    test::writeFile(path, "x");
    std::string said = test::asUnprivilegedUser(
        [&] {
            chmod((folder / "locked").c_str(), 0555);
            try {
                setAside(path, "x");
                return std::string("set aside");
            } catch (const std::runtime_error& error) {
                return std::string(error.what());
            }
        },
        {folder.path(), folder / "locked", path});
    EXPECT_EQ(said, path + ": cannot be renamed to " + path + ".damaged: Permission denied");
}

// With every name taken, nothing is moved, and the message says which names
// were tried.
TEST(SetAside, WithEveryNameTakenNothingMovesAndTheNamesAreTold) {
    test::ScratchFolder folder;
    std::string path = (folder / "hiscore.hi").string();
    test::writeFile(path, "x");
    test::writeFile(path + ".damaged", "taken");
    for (int n = 2; n <= 100; ++n) test::writeFile(path + ".damaged-" + std::to_string(n), "taken");
    try {
        setAside(path, "x");
        ADD_FAILURE() << "set aside over a taken name";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  path + ": cannot be set aside: " + path + ".damaged and 99 more names are taken");
    }
    EXPECT_EQ(test::readFile(path), "x");
    EXPECT_EQ(test::readFile(path + ".damaged-100"), "taken");
}

}  // namespace
}  // namespace tumbrill
