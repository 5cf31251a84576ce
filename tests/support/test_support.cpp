// SPDX-License-Identifier: MIT
#include "support/test_support.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "backends/headless/script.h"
#include "display/screen.h"
#include "engine/board.h"

namespace tumbrill::test {

// Called while platform is still being initialised, so it must not use the machine's members.
HeadlessOptions Machine::options(const std::string& script, int64_t startCentiseconds) {
    HeadlessOptions o;
    o.script = parseScript(script, "test script");
    o.startCentiseconds = startCentiseconds;
    return o;
}

Machine::Machine(const std::string& script, int64_t startCentiseconds)
    : platform(options(script, startCentiseconds)), game(platform) {}

void prepareGame(Game& game) {
    setGraphicsMode(game);
    loadShapes(game);
    fillBoard(game, EMPTY_CELL);
}

// Samples the game at the given seconds by adding events to the platform's script; nothing is
// sampled until the platform runs it. The writer set here keeps a reference to the machine but its
// own copy of sample.
void sampleAt(Machine& machine, const std::vector<double>& times, std::function<void(const Game&, double)> sample,
              double closeAt) {
    HeadlessOptions o = machine.platform.options();
    // A negative closeAt adds no close event.
    if (closeAt >= 0) {
        ScriptEvent close;
        close.micros = static_cast<int64_t>(closeAt * 1e6);
        close.kind = ScriptEvent::Kind::Close;
        o.script.push_back(close);
    }
    for (double t : times) {
        ScriptEvent e;
        // Adding a half rounds to the nearest microsecond, where the cast alone would cut
        // 289999.99999 down to 289999.
        e.micros = static_cast<int64_t>(t * 1e6 + 0.5);
        e.kind = ScriptEvent::Kind::State;
        e.text = std::make_shared<const std::string>(std::to_string(t));
        o.script.push_back(e);
    }
    // Events must be in order of time. The stable sort keeps those of the same microsecond as they
    // were added: the script's own, then the close, then the samples.
    std::stable_sort(o.script.begin(), o.script.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.micros < b.micros; });
    machine.platform.replaceScript(std::move(o.script));
    // What arrives as a path is the event's text, the time written by to_string above, and is
    // turned back into a number here.
    machine.platform.setStateWriter([&machine, sample](const std::string& path, std::string&) {
        sample(machine.game, std::stod(path));
        return true;
    });
}

// The working folder belongs to the whole process, so the old one is remembered before the change.
// Nested scratch folders must go in the reverse order of their making.
ScratchFolder::ScratchFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tumbrill-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

// Errors are ignored because a destructor must not throw. The old working folder is restored
// first, and the owner's rights are added back because a test may have made the folder read-only,
// which would stop its files from being removed.
ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// Runs work in a forked child, as nobody when the tests run as root, whom file permissions would
// not stop. Only the returned string comes back, through a pipe: variables that work changes and
// test failures it records stay in the child.
std::string asUnprivilegedUser(const std::function<std::string()>& work,
                               const std::vector<std::filesystem::path>& owned) {
    constexpr uid_t NOBODY = 65534;
    const bool root = geteuid() == 0;
    for (const auto& path : owned)
        if (root && chown(path.c_str(), NOBODY, NOBODY) != 0) ADD_FAILURE() << "cannot give " << path << " to nobody";
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        // The groups go before the user, since after setuid the child no longer has the right to
        // change them.
        if (root && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(126);
        std::string result = work();
        bool written = write(ends[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        // _exit keeps the child from going on with the parent's tests and from running its exit
        // handlers.
        _exit(written ? 0 : 125);
    }
    // The parent must close its own writing end, or the read loop below would never see the end of
    // the pipe.
    close(ends[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    // Waited for only after the pipe is drained: a child with more to write than the pipe holds
    // would block until somebody reads.
    int status = waitForExit(pid, "the work as an unprivileged user");
    EXPECT_EQ(status, 0) << "126: the child could not become nobody";
    return result;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Without a line break, find gives npos and the whole text is returned.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::vector<std::string> folderContents(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // The directory iterator gives no particular order; sorting lets tests compare the list
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

// Fourteen bytes: the name, at most 10 bytes, padded with spaces, then the score with its low byte
// first. 1000 is 0x3E8 and becomes E8 03 00 00.
std::string scoreEntry(const std::string& name, int32_t score) {
    std::string bytes = name + std::string(10 - name.size(), ' ');
    auto v = static_cast<uint32_t>(score);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// Seven bytes of header, then the entries filled up with zeros to 140 bytes, room for ten of
// scoreEntry's. The entries may not be longer than that. The header's 0x8C is the same 140.
std::string scoreFileBytes(const std::string& entries, unsigned segment) {
    std::string header{'\xFD', static_cast<char>(segment & 0xFF), static_cast<char>(segment >> 8), 0, 0, '\x8C', 0};
    return header + entries + std::string(140 - entries.size(), '\0');
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

pid_t startProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                   const std::filesystem::path& out, const std::filesystem::path& err, const Environment& environment) {
    return startBinary(TUMBRILL_BINARY, args, folder, out, err, environment);
}

// Returns as soon as the child is forked; the caller must collect it with waitForExit.
pid_t startBinary(const std::string& binary, const std::vector<std::string>& args, const std::filesystem::path& folder,
                  const std::filesystem::path& out, const std::filesystem::path& err, const Environment& environment) {
    std::fflush(nullptr);  // or the child writes out the parent's buffers too
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        // A name without a value is removed from the child's environment; variables not listed are
        // inherited.
        for (const auto& [name, value] : environment) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        // An empty path means the program starts with that stream closed.
        out.empty() ? (void)close(1) : (void)std::freopen(out.c_str(), "w", stdout);
        err.empty() ? (void)close(2) : (void)std::freopen(err.c_str(), "w", stderr);
        std::freopen("/dev/null", "r", stdin);
        execWith(binary, args);
    }
    return pid;
}

// Does not return: execv comes back only when it fails, and the process then ends with 127, as it
// does when startBinary cannot enter the folder.
void execWith(const std::string& binary, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string name = binary;
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
}

std::chrono::milliseconds runLimit(std::chrono::milliseconds usual) { return usual * TUMBRILL_TIMEOUT_SCALE; }

// Gives the exit code, or 128 plus the signal's number: a program killed at the limit by SIGKILL,
// signal 9, gives 137.
int waitForExit(pid_t pid, const std::string& what, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, so that it does not stay a zombie and status holds its
            // signal.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << what << " was still running after " << limit.count() << " ms: killed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult runProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                     const Environment& environment, std::chrono::milliseconds limit) {
    return runBinary(TUMBRILL_BINARY, args, folder, environment, limit);
}

RunResult runBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::filesystem::path& folder, const Environment& environment,
                    std::chrono::milliseconds limit) {
    // The captures stay out of the program's folder, which a test may fill
    // or make read-only.
    std::string pattern = (std::filesystem::temp_directory_path() / "tumbrill-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    std::filesystem::path captures = pattern;
    pid_t pid = startBinary(binary, args, folder, captures / "stdout", captures / "stderr", environment);
    std::string what = std::filesystem::path(binary).filename().string();
    for (const std::string& a : args) what += " " + a;
    // The captures are complete only once the program has ended, so they are read after this.
    int status = waitForExit(pid, what, limit);
    RunResult r{status, readFile(captures / "stdout"), readFile(captures / "stderr")};
    std::filesystem::remove_all(captures);
    return r;
}

PngPicture readPng(const std::filesystem::path& path) {
    PngPicture picture;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path.string());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to here, where setjmp then returns non-zero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        throw std::runtime_error("bad PNG " + path.string());
    }
    png_init_io(png, file);
    png_read_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8)
        throw std::runtime_error("not an 8-bit indexed PNG");
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // The colours belong to info, so they are copied before it is destroyed.
    for (int i = 0; i < count; ++i) picture.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    picture.indices.resize(static_cast<size_t>(picture.width * picture.height));
    for (int y = 0; y < picture.height; ++y)
        png_read_row(png, &picture.indices[static_cast<size_t>(y * picture.width)], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return picture;
}

}  // namespace tumbrill::test
