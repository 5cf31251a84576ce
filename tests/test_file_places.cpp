// SPDX-License-Identifier: MIT
// Where the program keeps its scores, through the program itself, with the
// player's folders (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME) set to scratch
// ones: a window session on SDL's dummy drivers is started, left with
// SIGTERM once its first screen is up (which saves the table as Exit does),
// and the file looked for where it must be and nowhere else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cli/file_places.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

namespace fs = std::filesystem;
using test::Environment;
using test::readFile;
using test::ScratchFolder;
using test::writeFile;

// A score file with an empty table.
std::string emptyTable() { return test::scoreFileBytes(""); }

struct Session {
    int status;
    std::string err;
    bool started;  // the first screen came up
};

// A window session until its first screen, then SIGTERM.
Session windowSession(const fs::path& folder, std::vector<std::string> args, Environment environment) {
    environment.emplace_back("SDL_VIDEODRIVER", "dummy");
    environment.emplace_back("SDL_AUDIODRIVER", "dummy");
    // No desktop to show a message box on: a fatal error must not wait for one.
    environment.emplace_back("DISPLAY", std::nullopt);
    environment.emplace_back("WAYLAND_DISPLAY", std::nullopt);
    fs::path trace = folder / "trace.jsonl";
    fs::path err = folder / "stderr.txt";
    args.insert(args.begin(), {"--trace", trace.string()});
    pid_t pid = test::startProgram(args, folder, "/dev/null", err, environment);
    int status = 0;
    bool ended = false;
    bool started = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::error_code error;
        if (fs::exists(trace, error) && readFile(trace).find("\"screen\"") != std::string::npos) {
            started = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    Session session{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(err), started};
    fs::remove(trace);
    fs::remove(err);
    return session;
}

// Every regular file under `root`, as paths relative to it.
std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The whole rule: each case sets up the folders, and the score file must be
// the one named and the only file anywhere in the scratch tree.
TEST(FilePlaces, TheScoreFileIsWhereTheRuleSays) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> setUp;
        std::vector<std::string> args;
        std::function<Environment(const fs::path&)> environment;
        std::string scoreFile;  // relative to the scratch folder
    };
    auto folders = [](const fs::path& root) {
        return Environment{{"HOME", (root / "home").string()},
                           {"XDG_DATA_HOME", (root / "data").string()},
                           {"XDG_CONFIG_HOME", (root / "config").string()}};
    };
    const fs::path classic = "work/hiscore.hi";
    const Case cases[] = {
        {"hiscore.hi in the current folder",
         [&](const fs::path& root) { writeFile(root / classic, emptyTable()); },
         {},
         folders,
         "work/hiscore.hi"},
        {"none in the current folder", nullptr, {}, folders, "data/tumbrill/hiscore.hi"},
        {"no XDG_DATA_HOME",
         nullptr,
         {},
         [](const fs::path& root) {
             return Environment{{"HOME", (root / "home").string()}, {"XDG_DATA_HOME", std::nullopt}};
         },
         "home/.local/share/tumbrill/hiscore.hi"},
        {"a relative XDG_DATA_HOME",
         nullptr,
         {},
         [](const fs::path& root) {
             return Environment{{"HOME", (root / "home").string()}, {"XDG_DATA_HOME", "data"}};
         },
         "home/.local/share/tumbrill/hiscore.hi"},
        {"HOME unset",
         nullptr,
         {},
         [](const fs::path& root) {
             return Environment{{"HOME", std::nullopt},
                                {"XDG_DATA_HOME", (root / "data").string()},
                                {"XDG_CONFIG_HOME", (root / "config").string()}};
         },
         "data/tumbrill/hiscore.hi"},
        {"--score-file",
         [&](const fs::path& root) { writeFile(root / classic, emptyTable()); },
         {"--score-file", "../mine.hi"},
         folders,
         "mine.hi"},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        fs::path root = scratch.path();
        fs::create_directories(root / "work");
        if (c.setUp) c.setUp(root);
        Session session = windowSession(root / "work", c.args, c.environment(root));
        EXPECT_TRUE(session.started) << c.name << "\n" << session.err;
        EXPECT_EQ(session.status, 0) << c.name << "\n" << session.err;
        std::vector<std::string> expected{c.scoreFile};
        if (c.scoreFile != classic && c.setUp) expected.push_back(classic.string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesUnder(root), expected) << c.name << "\n" << session.err;
        EXPECT_EQ(readFile(root / c.scoreFile).size(), 147u) << c.name;
    }
}

// Scripts and checks rely on the current folder: a headless run never
// looks anywhere else.
TEST(FilePlaces, AHeadlessRunKeepsTheClassicPlace) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "work");
    writeFile(scratch / "script.txt", "at 0.5 close\n");
    test::RunResult r =
        test::runProgram({"--headless", "--script", "../script.txt"}, scratch / "work",
                         {{"HOME", (scratch / "home").string()}, {"XDG_DATA_HOME", (scratch / "data").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesUnder(scratch.path()), (std::vector<std::string>{"script.txt", "work/hiscore.hi"}));
}

// A data folder that cannot be made is told, naming it, and the game runs;
// the save at the end then fails with a message naming the file.
TEST(FilePlaces, ADataFolderThatCannotBeMadeIsToldAndTheGameRuns) {
    const std::pair<std::string, std::function<void(const fs::path&)>> cases[] = {
        {"XDG_DATA_HOME is a file", [](const fs::path& data) { writeFile(data, "not a folder"); }},
        {"XDG_DATA_HOME cannot be written",
         [](const fs::path& data) {
             fs::create_directories(data);
             chmod(data.c_str(), 0500);
         }},
    };
    for (const auto& [name, setUp] : cases) {
        if (name.find("written") != std::string::npos && geteuid() == 0) continue;  // root writes anywhere
        ScratchFolder scratch;
        fs::path data = scratch / "data";
        setUp(data);
        Session session = windowSession(scratch.path(), {},
                                        {{"HOME", (scratch / "home").string()}, {"XDG_DATA_HOME", data.string()}});
        chmod(data.c_str(), 0700);
        EXPECT_TRUE(session.started) << name << "\n" << session.err;
        EXPECT_NE(session.err.find("cannot make the folder " + data.string() + "/tumbrill for the scores"),
                  std::string::npos)
            << name << "\n"
            << session.err;
        EXPECT_NE(session.err.find(data.string() + "/tumbrill/hiscore.hi"), std::string::npos) << name << "\n"
                                                                                               << session.err;
        EXPECT_EQ(session.status, 1) << name;
    }
}

// The player's folders (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME) in the
// scratch folder, and no XDG_PICTURES_DIR: the home folder.
std::string useScratchFolders(const ScratchFolder& scratch) {
    const std::string home = (scratch / "home").string();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");
    return home;
}

// The screenshots' folder, from the same rule.
TEST(FilePlaces, ScreenshotsGoToThePicturesFolderOrBesideTheClassicFile) {
    ScratchFolder scratch;
    const std::string home = useScratchFolders(scratch);

    EXPECT_EQ(chooseFilePlaces(false, "").screenshotFolder, home + "/Pictures/Tumbrill");
    fs::create_directories(scratch / "config");
    writeFile(scratch / "config" / "user-dirs.dirs", "# xdg-user-dirs\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(chooseFilePlaces(false, "").screenshotFolder, home + "/Bilder/Tumbrill");
    setenv("XDG_PICTURES_DIR", "/elsewhere", 1);
    EXPECT_EQ(chooseFilePlaces(false, "").screenshotFolder, "/elsewhere/Tumbrill");
    EXPECT_EQ(chooseFilePlaces(false, "/x/scores.hi").screenshotFolder, "/elsewhere/Tumbrill");

    writeFile(scratch / "hiscore.hi", "");
    FilePlaces classic = chooseFilePlaces(false, "");
    EXPECT_EQ(classic.scoreFile, (fs::current_path() / "hiscore.hi").string());
    EXPECT_EQ(classic.screenshotFolder, fs::current_path().string());
    EXPECT_EQ(chooseFilePlaces(true, "").scoreFile, "hiscore.hi");
    unsetenv("XDG_PICTURES_DIR");
}

// A user-dirs.dirs is read up to a megabyte (a few lines of folders); a
// larger one is passed over as one that cannot be read.
TEST(FilePlaces, AUserDirsOfMoreThanAMegabyteIsPassedOver) {
    ScratchFolder scratch;
    const std::string home = useScratchFolders(scratch);
    fs::create_directories(scratch / "config");
    const std::string folders = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    struct Case {
        size_t bytes;
        std::string pictures;
    };
    for (const Case& c :
         {Case{1u << 20, home + "/Bilder/Tumbrill"}, Case{(1u << 20) + 1, home + "/Pictures/Tumbrill"}}) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes");
        std::string text = folders + "#" + std::string(c.bytes - folders.size() - 2, ' ') + "\n";
        ASSERT_EQ(text.size(), c.bytes);
        writeFile(scratch / "config" / "user-dirs.dirs", text);
        EXPECT_EQ(chooseFilePlaces(false, "").screenshotFolder, c.pictures);
    }
}

// A user-dirs.dirs that is no file is passed over at once: the pictures
// go where they would without it. Should the look wait on the FIFO, a
// writer comes after 5 s to end the wait and the test fails.
TEST(FilePlaces, AUserDirsThatIsNoFileIsNeverWaitedFor) {
    ScratchFolder scratch;
    const std::string home = useScratchFolders(scratch);
    fs::create_directories(scratch / "config");
    const fs::path dirs = scratch / "config" / "user-dirs.dirs";
    ASSERT_EQ(mkfifo(dirs.c_str(), 0600), 0);
    auto looked = std::async(std::launch::async, [] { return chooseFilePlaces(false, "").screenshotFolder; });
    if (looked.wait_for(test::runLimit()) != std::future_status::ready) {
        ADD_FAILURE() << "the look waits on the FIFO";
        int writer = open(dirs.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) close(writer);
    }
    EXPECT_EQ(looked.get(), home + "/Pictures/Tumbrill");
}

}  // namespace
}  // namespace tumbrill
