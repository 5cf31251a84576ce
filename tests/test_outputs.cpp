// SPDX-License-Identifier: MIT
// The files a run writes and reads, when things go wrong around them: a
// full device, a missing folder, two names of one file, a closed standard
// stream, an input too large, too little memory, a pipe for the sound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "files/input_file.h"
#include "frontend/recording_file.h"
#include "platform/wav_writer.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runProgram;
using test::ScratchFolder;
using test::writeFile;

using test::contains;

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// From the title menu into a game at level 0, which then plays itself.
const std::string START_GAME = "at 1.0 down Enter\nat 1.08 up Enter\n";

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each output on a full device, in a folder that is not there, or on a
// folder: the failure is named at once with the file and the system's
// reason, and the headless run ends there with status 1.
TEST(Outputs, AFailedWriteEndsAHeadlessRunAtOnceWithStatusOne) {
    struct Case {
        std::vector<std::string> options;
        std::string action;  // of the script, at 0.5 s
        std::string message;
    };
    const Case cases[] = {
        {{"--record", "/dev/full"}, "", "/dev/full: cannot write the recording: No space left on device"},
        {{"--trace", "/dev/full"}, "", "/dev/full: cannot write the trace: No space left on device"},
        {{"--wav", "/dev/full"}, "", "/dev/full: cannot write the sound file: No space left on device"},
        {{}, "screenshot /dev/full", "screenshot: /dev/full: No space left on device"},
        {{}, "screenshot no/such/folder/a.png", "screenshot: no/such/folder/a.png: No such file or directory"},
        {{}, "screenshot folder", "screenshot: folder: Is a directory"},
        {{}, "state /dev/full", "/dev/full: cannot write the state: No space left on device"},
        {{}, "state no/such/folder/a.json", "no/such/folder/a.json: cannot write the state: No such file or directory"},
        {{}, "state folder", "folder: cannot write the state: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScratchFolder folder;
        fs::create_directory(folder / "folder");
        std::string script = START_GAME + "at 3 state after.json\nat 4 close\n";
        if (!c.action.empty()) script = "at 0.5 " + c.action + "\n" + script;
        writeFile(folder / "s.txt", script);
        std::vector<std::string> args = {"--headless", "--script", "s.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        test::RunResult r = runProgram(args, folder.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tumbrill: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(folder / "after.json")) << "the run went on";
    }
}

// --help and --version whose text does not get out.
TEST(Outputs, HelpAndVersionToAFullDeviceEndWithStatusOne) {
    ScratchFolder folder;
    for (const char* option : {"--help", "--version"}) {
        pid_t pid = test::startProgram({option}, folder.path(), "/dev/full", folder / "err");
        EXPECT_EQ(waitFor(pid), 1) << option;
        EXPECT_EQ(readFile(folder / "err"), "tumbrill: standard output: No space left on device\n") << option;
    }
}

// A pipe's reader that goes away after the first byte: opens the FIFO
// `path` for reading before the program opens it for writing, reads one
// byte and closes it. The pipe holds one page, so that an output of more
// than that is still being written when the reader leaves.
class LeavingReader {
public:
    explicit LeavingReader(const fs::path& path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // not the program's
        EXPECT_GE(fcntl(fd_, F_SETPIPE_SZ, 4096), 0);
    }
    ~LeavingReader() { leave(); }
    // True when something came within ten seconds.
    bool readSomethingAndLeave() {
        char byte;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool got = false;
        while (!got && std::chrono::steady_clock::now() < deadline) {
            got = read(fd_, &byte, 1) > 0;
            if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        leave();
        return got;
    }

private:
    void leave() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// In a window the player plays on: the failure (a full device, a pipe
// whose reader left) is named at once, and again when the program ends,
// with status 1.
TEST(Outputs, AFailedWriteInAWindowLetsThePlayerPlayOn) {
    struct Case {
        const char* trace;
        bool pipe;  // a FIFO whose reader leaves after the first byte
        std::string message;
    };
    const Case cases[] = {
        {"/dev/full", false, "tumbrill: /dev/full: cannot write the trace: No space left on device\n"},
        {"pipe", true, "tumbrill: pipe: cannot write the trace: Broken pipe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        ScratchFolder folder;
        ScratchFolder home;
        std::optional<LeavingReader> reader;
        if (c.pipe) reader.emplace(folder / "pipe");
        pid_t pid = test::startProgram({"--trace", c.trace}, folder.path(), "/dev/null", folder / "err",
                                       {{"SDL_VIDEODRIVER", "dummy"},
                                        {"SDL_AUDIODRIVER", "dummy"},
                                        {"HOME", home.path().string()},
                                        {"XDG_DATA_HOME", std::nullopt},
                                        {"XDG_CONFIG_HOME", std::nullopt}});
        if (reader) {
            ASSERT_TRUE(reader->readSomethingAndLeave());
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!contains(readFile(folder / "err"), c.message) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(readFile(folder / "err"), c.message) << "named at once";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the game goes on";
        kill(pid, SIGTERM);
        EXPECT_EQ(waitFor(pid), 1);
        EXPECT_EQ(readFile(folder / "err"), c.message + c.message);
        EXPECT_EQ(readFile(home / ".local/share/tumbrill/hiscore.hi").size(), 147u) << "the scores are saved as ever";
    }
}

// A broken pipe is a failed write like any other: a headless run names the
// output and ends with status 1, not killed by SIGPIPE.
TEST(Outputs, APipeWhoseReaderLeavesIsAFailedOutput) {
    const std::pair<const char*, const char*> cases[] = {
        {"--trace", "trace"}, {"--record", "recording"}, {"--wav", "sound file"}};
    for (const auto& [option, what] : cases) {
        SCOPED_TRACE(option);
        ScratchFolder folder;
        writeFile(folder / "s.txt", START_GAME + "at 60 close\n");
        LeavingReader reader(folder / "pipe");
        pid_t pid = test::startProgram({"--headless", "--script", "s.txt", option, "pipe"}, folder.path(), "/dev/null",
                                       folder / "err");
        ASSERT_TRUE(reader.readSomethingAndLeave());
        EXPECT_EQ(waitFor(pid), 1);
        EXPECT_EQ(readFile(folder / "err"),
                  std::string("tumbrill: pipe: cannot write the ") + what + ": Broken pipe\n");
    }
}

// Two names of one file: refused with status 2 before anything is written.
// Names of files that are there are compared by what they are (a link, a
// second hard link), names of files to come by where they lead.
TEST(Outputs, TwoNamesOfOneFileAreRefusedBeforeAnythingIsWritten) {
    ScratchFolder folder;
    const std::string scores = test::scoreFileBytes("");
    const std::string recording = gameHeaderLine(0, 0, 0) + tickLine(0, 3, 4);
    writeFile(folder / "hiscore.hi", scores);
    writeFile(folder / "s.txt", "at 1 close\n");
    writeFile(folder / "d.rec", recording);
    fs::create_symlink("hiscore.hi", folder / "link.hi");
    fs::create_hard_link(folder / "d.rec", folder / "hard.rec");
    fs::create_symlink("out", folder / "dangling");
    fs::create_symlink("../x.txt", folder / "sub-link");
    writeFile(folder / "shoot.txt", "at 1 screenshot hiscore.hi\nat 2 close\n");
    writeFile(folder / "dump.txt", "at 0.5 state out.json\nat 1 state ./out.json\nat 2 close\n");
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {{"--script", "s.txt", "--record", "out", "--trace", "out"}, "--trace and --record name the same file"},
        {{"--script", "s.txt", "--trace", "x.txt", "--wav", "./x.txt"}, "--trace and --wav name the same file"},
        {{"--script", "s.txt", "--record", "sub/../rec", "--wav", "rec"}, "--record and --wav name the same file"},
        {{"--script", "s.txt", "--trace", "dangling", "--record", "out"}, "--trace and --record name the same file"},
        {{"--script", "s.txt", "--record", "dangling", "--wav", "out"}, "--record and --wav name the same file"},
        {{"--script", "s.txt", "--record", "sub/link", "--wav", "x.txt"}, "--record and --wav name the same file"},
        {{"--script", "s.txt", "--record", "hiscore.hi"}, "the score file and --record name the same file"},
        {{"--script", "s.txt", "--trace", "link.hi"}, "the score file and --trace name the same file"},
        {{"--script", "s.txt", "--wav", "hiscore.hi"}, "the score file and --wav name the same file"},
        {{"--script", "s.txt", "--trace", "s.txt"}, "--script and --trace name the same file"},
        {{"--script", "s.txt", "--demo", "d.rec", "--wav", "hard.rec"}, "--demo and --wav name the same file"},
        {{"--script", "shoot.txt"}, "the score file and the script's screenshot 'hiscore.hi' name the same file"},
        {{"--script", "dump.txt", "--trace", "out.json"},
         "--trace and the script's state 'out.json' name the same file"},
    };
    fs::create_directory(folder / "sub");
    fs::rename(folder / "sub-link", folder / "sub" / "link");
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        test::RunResult r = runProgram(args, folder.path());
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(contains(r.err, "tumbrill: " + c.message)) << r.err;
        EXPECT_EQ(readFile(folder / "hiscore.hi"), scores);
        EXPECT_EQ(readFile(folder / "d.rec"), recording);
        for (const char* name : {"out", "x.txt", "rec", "out.json"}) EXPECT_FALSE(fs::exists(folder / name)) << name;
    }

    // What may share a file: --record and the --demo it replaces, a script's
    // own dumps, and /dev/null.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--script", "s.txt", "--record", "d.rec", "--demo", "hard.rec"},
          std::vector<std::string>{"--headless", "--script", "dump.txt"},
          std::vector<std::string>{"--headless", "--script", "s.txt", "--trace", "/dev/null", "--record", "/dev/null",
                                   "--wav", "/dev/null"}}) {
        test::RunResult r = runProgram(args, folder.path());
        EXPECT_EQ(r.status, 0) << args[3] << ": " << r.err;
    }
    EXPECT_EQ(readFile(folder / "d.rec"), "") << "the new recording, of no game";
}

// A new file named through a bind mount: `b` bound on `a`, so that a/x and
// b/x are one file to be made. Run in a mount namespace of its own.
TEST(Outputs, ANewFileNamedThroughABindMountIsOneFile) {
    ScratchFolder folder;
    writeFile(folder / "s.txt", "at 1 close\n");
    fs::create_directory(folder / "a");
    fs::create_directory(folder / "b");
    const std::string inside = "mount --bind a b || exit 99; exec '" + std::string(TUMBRILL_BINARY) +
                               "' --headless --script s.txt --trace a/x --record b/x";
    test::RunResult r = test::runBinary("/usr/bin/unshare", {"-m", "sh", "-c", inside}, folder.path());
    if (r.status == 99 || r.status == 127 || (r.status == 1 && !contains(r.err, "tumbrill")))
        GTEST_SKIP() << "no private mount namespace here: " << r.err;
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "tumbrill: --trace and --record name the same file")) << r.err;
    EXPECT_FALSE(fs::exists(folder / "a" / "x"));
}

// A damaged input stops the run before any output is created: the files it
// would have written hold what they held. (A score file of nine bytes is
// a damaged one.)
TEST(Outputs, ARunRefusedForBadInputLeavesEveryFileAsItWas) {
    ScratchFolder folder;
    writeFile(folder / "s.txt", "at 1 close\n");
    writeFile(folder / "bad.txt", "at 1 tap Enterr\n");
    writeFile(folder / "bad.rec", gameHeaderLine(0, 0, 0) + "75 3\n");
    fs::create_directory(folder / "folder");
    const std::vector<std::string> outputs = {"--trace", "t.jsonl", "--record", "r.rec", "--wav", "w.wav"};
    struct Case {
        std::vector<std::string> inputs;
        int status;
    };
    for (const Case& c : {Case{{"--script", "bad.txt"}, 2}, Case{{"--script", "s.txt", "--demo", "bad.rec"}, 2},
                          Case{{"--script", "s.txt", "--demo", "folder"}, 2}, Case{{"--script", "folder"}, 2},
                          Case{{"--script", "s.txt"}, 1}}) {
        const std::vector<std::string>& inputs = c.inputs;
        for (const char* name : {"t.jsonl", "r.rec", "w.wav", "hiscore.hi"}) writeFile(folder / name, "as it was");
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        args.insert(args.end(), outputs.begin(), outputs.end());
        test::RunResult r = runProgram(args, folder.path());
        EXPECT_EQ(r.status, c.status) << inputs.back() << ": " << r.err;
        for (const char* name : {"t.jsonl", "r.rec", "w.wav", "hiscore.hi"})
            EXPECT_EQ(readFile(folder / name), "as it was") << inputs.back() << ": " << name;
    }
}

// Started with stderr closed, the program's messages go nowhere, and never
// into the first file it opens.
TEST(Outputs, AClosedStandardStreamIsNotTakenByAnOutput) {
    ScratchFolder folder;
    writeFile(folder / "game.txt", START_GAME);
    pid_t pid = test::startProgram({"--headless", "--script", "game.txt", "--max-seconds", "5", "--record", "r.rec"},
                                   folder.path(), "/dev/null", "");
    EXPECT_EQ(waitFor(pid), 3) << "the run passed --max-seconds, and said so to no one";
    std::string recorded = readFile(folder / "r.rec");
    EXPECT_FALSE(contains(recorded, "tumbrill:")) << recorded.substr(0, 200);
    EXPECT_NO_THROW(parseRecording(recorded, "r.rec"));
}

// An input above the limit is refused by name, before it is read whole;
// one of exactly the limit is read (and refused for what it holds).
TEST(Outputs, AScriptOrRecordingAboveTheLimitIsRefusedByName) {
    ScratchFolder folder;
    for (const char* name : {"big.txt", "big.rec", "edge.txt"}) {
        writeFile(folder / name, "");
        fs::resize_file(folder / name, name[0] == 'e' ? MAX_INPUT_BYTES : MAX_INPUT_BYTES + 1);
    }
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--headless", "--script", "big.txt"}, "big.txt: too large for a script (67108865 bytes; at most 67108864)"},
        {{"--headless", "--max-seconds", "1", "--demo", "big.rec"},
         "big.rec: too large for a recording (67108865 bytes; at most 67108864)"},
        {{"--headless", "--script", "edge.txt"}, "edge.txt:1: expected 'at TIME ACTION'"},
    };
    for (const Case& c : cases) {
        test::RunResult r = runProgram(c.args, folder.path());
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(test::firstLine(r.err), "tumbrill: " + c.message) << "the whole line";
    }
}

// A large input is held once, in its own size: a recording of 64 MiB read
// by a copy that grew as it went would need half as much again beside it.
TEST(Outputs, AnInputIsHeldInExactlyItsSize) {
    ScratchFolder folder;
    const std::string bytes(1'000'000, 'x');  // no power of two, which growing by doubling would also reach
    writeFile(folder / "long.rec", bytes);
    const std::string text = readInputFile((folder / "long.rec").string(), InputKind::Recording);
    EXPECT_EQ(text, bytes);
    EXPECT_EQ(text.capacity(), bytes.size());
}

// Every file the program reads is refused at once, by name, when it is not
// a regular file: a FIFO no one writes to, a link to one, a device. Each
// run has a short limit: a reader that waits for a writer is killed (137).
TEST(Outputs, EveryFileReadThatIsNoRegularFileIsRefusedAtOnce) {
    struct Reader {
        const char* what;
        std::vector<std::string> args;  // ODD stands for the file
        int status;
        std::string said;  // the first line on stderr after "tumbrill: ODD: "
    };
    const Reader readers[] = {
        {"a script", {"--headless", "--script", "ODD"}, 2, "is not a regular file"},
        {"a recording to --demo", {"--headless", "--max-seconds", "1", "--demo", "ODD"}, 2, "is not a regular file"},
        {"a recording alone", {"ODD"}, 2, "is not a regular file"},
        {"--verify", {"--verify", "ODD"}, 2, "is not a regular file"},
        {"--share-link", {"--share-link", "ODD", "--site", "https://example.org/"}, 2, "is not a regular file"},
        {"--config",
         {"--headless", "--script", "s.txt", "--config", "ODD"},
         0,
         "is not a regular file; using the defaults"},
    };
    struct Odd {
        const char* what;
        std::function<void(const fs::path& at)> make;
    };
    const Odd odds[] = {
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
        {"a link to a FIFO",
         [](const fs::path& at) {
             ASSERT_EQ(mkfifo((at.parent_path() / "fifo").c_str(), 0600), 0);
             fs::create_symlink("fifo", at);
         }},
        {"a device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
    };
    for (const Reader& reader : readers) {
        for (const Odd& odd : odds) {
            SCOPED_TRACE(std::string(reader.what) + " that is " + odd.what);
            ScratchFolder folder;
            writeFile(folder / "s.txt", "at 0.5 close\n");
            odd.make(folder / "odd.rec");
            std::vector<std::string> args = reader.args;
            for (std::string& arg : args)
                if (arg == "ODD") arg = "odd.rec";
            test::RunResult r = runProgram(args, folder.path());
            EXPECT_EQ(r.status, reader.status) << r.err;
            EXPECT_EQ(test::firstLine(r.err), "tumbrill: odd.rec: " + reader.said);
        }
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBRILL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TUMBRILL_ASAN 1
#endif

// Under a memory limit a large script does not fit: a message that names
// it, and status 1, instead of an abort.
TEST(Outputs, RunningOutOfMemoryEndsWithAMessageAndStatusOne) {
#ifdef TUMBRILL_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    ScratchFolder folder;
    std::string script;
    while (script.size() < 48u << 20) script += "at 1 tap Enter\n";
    writeFile(folder / "big.txt", script);
    std::string command = "cd '" + folder.path().string() +
                          "' && ulimit -v 100000 && exec '" TUMBRILL_BINARY "' --headless --script big.txt 2> err";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(folder / "err"), "tumbrill: big.txt: out of memory while reading it\n");
#endif
}

// The sound to a pipe cannot have its header written again at the end: it
// declares the unknown length, once, and the samples follow as in a file.
TEST(Outputs, TheSoundToAPipeDeclaresAnUnknownLength) {
    ScratchFolder folder;
    writeFile(folder / "s.txt", START_GAME + "at 3 close\n");
    ASSERT_EQ(runProgram({"--headless", "--script", "s.txt", "--wav", "file.wav"}, folder.path()).status, 0);
    std::string command = "cd '" + folder.path().string() +
                          "' && '" TUMBRILL_BINARY "' --headless --script s.txt --wav /dev/stdout | cat > pipe.wav";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string file = readFile(folder / "file.wav");
    std::string pipe = readFile(folder / "pipe.wav");
    ASSERT_EQ(pipe.size(), file.size()) << "one header, then the samples";
    uint32_t riff = 0, data = 0;
    std::memcpy(&riff, pipe.data() + 4, 4);
    std::memcpy(&data, pipe.data() + 40, 4);
    EXPECT_EQ(riff, 0xFFFFFFFFu);
    EXPECT_EQ(data, 0xFFFFFFFFu);
    EXPECT_EQ(pipe.substr(44), file.substr(44));
    std::memcpy(&data, file.data() + 40, 4);
    EXPECT_EQ(data, file.size() - 44) << "a file's header has the length";
}

// The 32-bit sizes of a WAV file: the sound past what they can declare is
// left out with a message, and the header holds the length written.
TEST(Outputs, TheSoundStopsAtTheLengthAWavFileCanDeclare) {
    static_assert(WavWriter::MAX_DATA_BYTES + 36 <= 0xFFFFFFFFu && WavWriter::MAX_DATA_BYTES % 2 == 0);
    ScratchFolder folder;
    OutputReport report;
    std::vector<int16_t> samples(600, 1000);
    testing::internal::CaptureStderr();
    {
        WavWriter wav((folder / "a.wav").string(), 48000, report, 1000);
        for (int i = 0; i < 3; ++i) wav.write(samples);
        wav.finish();
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, "a.wav: a WAV file holds at most 4 GiB of sound; the rest is left out"), 1u) << err;
    EXPECT_FALSE(report.anyFailed());
    std::string bytes = readFile(folder / "a.wav");
    ASSERT_EQ(bytes.size(), 44u + 1000u);
    uint32_t riff = 0, data = 0;
    std::memcpy(&riff, bytes.data() + 4, 4);
    std::memcpy(&data, bytes.data() + 40, 4);
    EXPECT_EQ(riff, 1036u);
    EXPECT_EQ(data, 1000u);
}

}  // namespace
}  // namespace tumbrill
