// SPDX-License-Identifier: MIT
// Shared helpers of the tests: a fresh game on the headless machine, a
// scratch folder, running the program, reading back files.
#pragma once

#include <sys/types.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "engine/game.h"

namespace tumbrill::test {

// Noon, in hundredths of a second of the day: where a test's clock starts
// unless it says otherwise.
constexpr int64_t NOON = 12 * 3600 * 100;
// One step of the time-of-day clock in seconds: 65536 periods of the
// 1193180 Hz timer.
constexpr double CLOCK_STEP = 65536.0 / 1193180.0;

// A fresh Game on a headless platform driven by a script text.
struct Machine {
    explicit Machine(const std::string& script = "", int64_t startCentiseconds = NOON);
    HeadlessOptions options(const std::string& script, int64_t startCentiseconds);
    HeadlessPlatform platform;
    Game game;
};

// The screen in graphics mode, the shapes loaded and the well empty, as
// start-up leaves them.
void prepareGame(Game& game);

// Calls `sample(game, seconds)` at the first poll at or after each of the
// times: the game's state as it runs, without stopping it. With `closeAt`,
// the window is closed at that time.
void sampleAt(Machine& machine, const std::vector<double>& times, std::function<void(const Game&, double)> sample,
              double closeAt = -1);

// A new empty folder, made the current folder until the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

struct RunResult {
    int status;
    std::string out;
    std::string err;
};
// Variables to set for the program (a value) or to take away (none).
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
// How long a run of the program may take in a test before it is taken for
// hung: killed, and the test failed with a message naming the run. A few
// seconds, times the build's TUMBRILL_TIMEOUT_SCALE.
std::chrono::milliseconds runLimit(std::chrono::milliseconds usual = std::chrono::seconds(5));
// Runs the tumbrill program with the arguments in the given folder, within
// `limit` (status 137 when it had to be killed).
RunResult runProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                     const Environment& environment = {}, std::chrono::milliseconds limit = runLimit());
// Starts it without waiting, its output going to the given files (an empty
// path: the stream closed).
pid_t startProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                   const std::filesystem::path& out = "/dev/null", const std::filesystem::path& err = "/dev/null",
                   const Environment& environment = {});
// The same for another program of the build, named by its path.
RunResult runBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::filesystem::path& folder, const Environment& environment = {},
                    std::chrono::milliseconds limit = runLimit());
// Waits for a started program to end within `limit`: its exit status, or
// 128 + the signal that ended it. One still running then is killed and the
// test fails, naming `what`.
int waitForExit(pid_t pid, const std::string& what, std::chrono::milliseconds limit = runLimit());
pid_t startBinary(const std::string& binary, const std::vector<std::string>& args, const std::filesystem::path& folder,
                  const std::filesystem::path& out = "/dev/null", const std::filesystem::path& err = "/dev/null",
                  const Environment& environment = {});
// In a child process: becomes `binary` run with `args`; ends with 127 where
// it cannot.
[[noreturn]] void execWith(const std::string& binary, const std::vector<std::string>& args);

// Runs `work` in a child process under an unprivileged user's ids (nobody's,
// where the test runs as root; the test's own otherwise), so that
// permissions count, and gives back what it returned. `owned` are given to
// that user first. Fails the test when the child cannot be run as nobody.
std::string asUnprivilegedUser(const std::function<std::string()>& work,
                               const std::vector<std::filesystem::path>& owned = {});

std::string readFile(const std::filesystem::path& path);
bool contains(const std::string& text, const std::string& part);
// The text up to its first newline: a message's whole line.
std::string firstLine(const std::string& text);
// The names in a folder, sorted.
std::vector<std::string> folderContents(const std::filesystem::path& folder);

// Score-file bytes: one 14-byte entry (the name padded with blanks, the
// score little-endian), and a whole file of 7 + 140 bytes holding the given
// entries, the rest of the table zero.
std::string scoreEntry(const std::string& name, int32_t score);
std::string scoreFileBytes(const std::string& entries, unsigned segment = 0);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

struct PngPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;                 // one byte a pixel
    std::vector<std::array<uint8_t, 3>> palette;  // 8-bit RGB
    uint8_t at(int x, int y) const { return indices[static_cast<size_t>(y * width + x)]; }
};
PngPicture readPng(const std::filesystem::path& path);

}  // namespace tumbrill::test
