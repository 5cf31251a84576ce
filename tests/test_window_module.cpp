// SPDX-License-Identifier: MIT
// The window back end is a module the program opens only for a window: a
// copy of the program without the module beside it still does all its
// headless work, and a window session without a module that opens tells
// which file and why. The video writer and the leaderboard's submitter are
// modules the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tumbrill {
namespace {

namespace fs = std::filesystem;
using test::contains;
using test::ScratchFolder;
using test::writeFile;

// The program copied into a folder of its own: no module beside it, none
// where an installed one would be.
fs::path lonelyCopy(const ScratchFolder& folder) {
    fs::path binary = folder / "games" / "tumbrill";
    fs::create_directories(binary.parent_path());
    fs::copy_file(TUMBRILL_BINARY, binary);
    return binary;
}

// No display: the module, were it opened, would end the session for want of one.
const test::Environment NO_DISPLAY = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"}};

TEST(WindowModule, HeadlessWorkNeedsNoModule) {
    ScratchFolder folder;
    fs::path binary = lonelyCopy(folder);
    fs::copy_file(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec", folder / "games.rec");
    writeFile(folder / "s.txt", "at 2 tap Enter\nat 4 close\n");
    writeFile(folder / "keys.toml", "[keys]\nleft = [\"A\"]\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // a part of stdout
        const char* err;  // a part of stderr
    };
    const Case cases[] = {
        {{"--version"}, 0, "tumbrill ", ""},
        {{"--help"}, 0, "Usage: tumbrill", ""},
        {{"--verify", "games.rec"}, 0, "\"consistent\": true", ""},
        {{"--headless", "--script", "s.txt", "--score-file", "a.hi"}, 0, "", ""},
        // SDL's key names are the module's: a [keys] table is told as not bound.
        {{"--headless", "--script", "s.txt", "--score-file", "b.hi", "--config", "keys.toml"},
         0,
         "",
         "keys.toml:2: keys: not bound: the window's module"},
    };
    for (const Case& c : cases) {
        test::RunResult r = test::runBinary(binary.string(), c.args, folder.path(), NO_DISPLAY);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
        EXPECT_TRUE(contains(r.out, c.out)) << c.args[0] << ": " << r.out;
        EXPECT_TRUE(contains(r.err, c.err)) << c.args[0] << ": " << r.err;
        EXPECT_FALSE(c.err[0] == '\0' && contains(r.err, "module")) << c.args[0] << ": " << r.err;
    }
}

// Every symbol the module takes from the program is there, bound at once:
// the session gets as far as finding no display.
TEST(WindowModule, TheModuleOpensWithEverySymbolBound) {
    ScratchFolder folder;
    test::Environment environment = NO_DISPLAY;
    environment.emplace_back("LD_BIND_NOW", "1");
    test::RunResult r = test::runProgram({"--score-file", "x.hi"}, folder.path(), environment);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "--headless")) << r.err;
    EXPECT_FALSE(contains(r.err, "module")) << r.err;
}

// A window session names the module's file and the loader's reason, and
// ends with status 1 as it does without a display.
TEST(WindowModule, AWindowWithoutAModuleThatOpensTellsWhichFileAndWhy) {
    ScratchFolder folder;
    fs::path binary = lonelyCopy(folder);
    struct Case {
        const char* module;  // what lies beside the program, nothing when null
        std::string file;    // the file named
        const char* why;     // the loader's reason
    };
    const Case cases[] = {
        {nullptr, (folder / "lib" / "games" / "tumbrill" / "tumbrill-sdl.so").string(), "No such file or directory"},
        {"not a library", (folder / "games" / "tumbrill-sdl.so").string(), "tumbrill-sdl.so: "},
    };
    for (const Case& c : cases) {
        if (c.module) writeFile(binary.parent_path() / "tumbrill-sdl.so", c.module);
        test::RunResult r = test::runBinary(binary.string(), {"--score-file", "x.hi"}, folder.path(), NO_DISPLAY);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(contains(r.err, "tumbrill: the window's module " + c.file + " cannot be opened: ")) << r.err;
        EXPECT_TRUE(contains(r.err, c.why)) << r.err;
        EXPECT_FALSE(fs::exists(folder / "x.hi")) << "the run left a trace";
    }
}

// A module beside the program under test, as bytes.
std::string moduleBytes(const char* file = "tumbrill-sdl.so") {
    return test::readFile(fs::path(TUMBRILL_BINARY).parent_path() / file);
}

// A copy of `module` whose build identity starts with `first` at `at`
// (another build), or with the mark before it broken (no identity at all).
std::string withIdentityChanged(const std::string& module, char first, size_t at) {
    std::string other = module;
    other[at] = first == other[at] ? 'f' : first;
    return other;
}

// A module cut short (which the loader would map past its end) or from
// another build is refused by name with status 1 before any of it runs.
TEST(WindowModule, AModuleCutShortOrOfAnotherBuildIsRefusedBeforeItRuns) {
    const std::string module = moduleBytes();
    const std::string mark = "tumbrill-module-identity ";
    const size_t identity = module.find(mark) + mark.size();
    ASSERT_NE(module.find(mark), std::string::npos) << "the module carries its build's identity";
    auto withIdentity = [&](char first, size_t at) { return withIdentityChanged(module, first, at); };
    struct Case {
        std::string bytes;
        std::string why;  // after the file's name
    };
    const std::string length = std::to_string(module.size());
    const std::string otherBuild = withIdentity('0', identity);
    const Case cases[] = {
        {module.substr(0, 100), "is cut short: it has 100 bytes, its headers name " + length},
        {module.substr(0, 1000), "is cut short: it has 1000 bytes, its headers name " + length},
        {module.substr(0, 30000), "is cut short: it has 30000 bytes, its headers name " + length},
        {module.substr(0, 65536), "is cut short: it has 65536 bytes, its headers name " + length},
        {module.substr(0, module.size() - 1),
         "is cut short: it has " + std::to_string(module.size() - 1) + " bytes, its headers name " + length},
        {otherBuild, "is from another build of the game (build " + otherBuild.substr(identity, 12) +
                         ", the program's " + module.substr(identity, 12) +
                         "): install the program and its module together\n"},
        {withIdentity('x', identity - 2), "is not one of this game's: it carries no build identity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchFolder folder;
        fs::path binary = lonelyCopy(folder);
        writeFile(binary.parent_path() / "tumbrill-sdl.so", c.bytes);
        test::RunResult r = test::runBinary(binary.string(), {"--score-file", "x.hi"}, folder.path(), NO_DISPLAY);
        EXPECT_EQ(r.status, 1) << r.err;
        std::string file = (binary.parent_path() / "tumbrill-sdl.so").string();
        EXPECT_TRUE(r.err.starts_with("tumbrill: the window's module " + file + " " + c.why)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(folder / "x.hi")) << "the run left a trace";
    }
}

// The video module: every symbol bound at once, and a --video run without
// it names the file, the reason and the package that has it before anything
// is written.
TEST(VideoModule, OpensWithEverySymbolBoundAndIsNamedWhenMissing) {
    ScratchFolder folder;
    writeFile(folder / "s.txt", "at 1 close\n");
    test::RunResult r = test::runProgram({"--headless", "--script", "s.txt", "--video", "v.gif"}, folder.path(),
                                         {{"LD_BIND_NOW", "1"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::file_size(folder / "v.gif"), 0u);

    fs::path binary = lonelyCopy(folder);
    r = test::runBinary(binary.string(), {"--headless", "--script", "s.txt", "--video", "w.gif", "--wav", "w.wav"},
                        folder.path(), NO_DISPLAY);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "tumbrill: the video module " +
                                    (folder / "lib" / "games" / "tumbrill" / "tumbrill-video.so").string() +
                                    " cannot be opened: "))
        << r.err;
    EXPECT_TRUE(contains(r.err, "; --video needs the tumbrill-video package (apt-get install tumbrill-video)\n"))
        << r.err;
    EXPECT_FALSE(fs::exists(folder / "w.gif"));
    EXPECT_FALSE(fs::exists(folder / "w.wav")) << "the run left a trace";

    // A file that is there but no module is not a package to install.
    writeFile(binary.parent_path() / "tumbrill-video.so", "not a library");
    r = test::runBinary(binary.string(), {"--headless", "--script", "s.txt", "--video", "w.gif"}, folder.path(),
                        NO_DISPLAY);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "tumbrill-video.so cannot be opened: ")) << r.err;
    EXPECT_FALSE(contains(r.err, "package")) << r.err;
}

// The submitter's module: every symbol it takes from the program is there,
// bound at once, so that a --submit run gets as far as the network.
TEST(SubmitModule, OpensWithEverySymbolBound) {
    ScratchFolder folder;
    fs::copy_file(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec", folder / "games.rec");
    test::RunResult r = test::runProgram({"--submit", "games.rec", "--server", "http://127.0.0.1:1/", "--name", "ANNA"},
                                         folder.path(), {{"LD_BIND_NOW", "1"}});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err,
              "tumbrill: games.rec: the server at http://127.0.0.1:1/ could not be asked: cannot connect to it\n");
}

// A --submit run whose module is missing, damaged or of another build names
// the file and why in one line with status 1, before anything is sent; only
// a missing file says what to install. A damaged recording is told first,
// as without the module.
TEST(SubmitModule, AMissingDamagedOrOtherModuleIsNamedBeforeAnythingIsSent) {
    const std::string module = moduleBytes("tumbrill-submit.so");
    const std::string mark = "tumbrill-module-identity ";
    ASSERT_NE(module.find(mark), std::string::npos) << "the module carries its build's identity";
    const size_t identity = module.find(mark) + mark.size();
    const std::string length = std::to_string(module.size());
    const std::string install = "; --submit needs the tumbrill-submit module (apt-get install --reinstall tumbrill)";
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // what lies beside the program, nothing when none
        std::string why;                   // after the file's name
        bool saysInstall;                  // the line ends in what to install
    };
    const Case cases[] = {
        {"missing", std::nullopt, "cannot be opened: ", true},
        {"not a library", "not a library", "cannot be opened: ", false},
        {"cut short", module.substr(0, 1000), "is cut short: it has 1000 bytes, its headers name " + length, false},
        {"cut by one", module.substr(0, module.size() - 1),
         "is cut short: it has " + std::to_string(module.size() - 1) + " bytes, its headers name " + length, false},
        {"another build", withIdentityChanged(module, '0', identity), "is from another build of the game (build ",
         false},
        {"no identity", withIdentityChanged(module, 'x', identity - 2),
         "is not one of this game's: it carries no build identity", false},
        {"another module", moduleBytes("tumbrill-sdl.so"), "is not one: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        fs::path binary = lonelyCopy(folder);
        fs::copy_file(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec", folder / "games.rec");
        fs::path file = c.bytes ? binary.parent_path() / "tumbrill-submit.so"
                                : folder / "lib" / "games" / "tumbrill" / "tumbrill-submit.so";
        if (c.bytes) writeFile(file, *c.bytes);
        test::RunResult r = test::runBinary(
            binary.string(), {"--submit", "games.rec", "--server", "http://127.0.0.1:1/", "--name", "ANNA"},
            folder.path(), NO_DISPLAY);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(r.err.starts_with("tumbrill: the submitter's module " + file.string() + " " + c.why)) << r.err;
        EXPECT_EQ(r.err.ends_with(install + "\n"), c.saysInstall) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(contains(r.err, "server")) << r.err;
        EXPECT_EQ(r.out, "");
    }

    ScratchFolder folder;
    fs::path binary = lonelyCopy(folder);
    writeFile(folder / "damaged.rec", "tumbrill-recording 1\nnot a game\n");
    test::RunResult r = test::runBinary(
        binary.string(), {"--submit", "damaged.rec", "--server", "http://127.0.0.1:1/", "--name", "ANNA"},
        folder.path(), NO_DISPLAY);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "damaged.rec")) << r.err;
    EXPECT_FALSE(contains(r.err, "module")) << r.err;
}

}  // namespace
}  // namespace tumbrill
