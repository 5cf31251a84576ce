// SPDX-License-Identifier: MIT
// The whole program when things go wrong around it: a score file that
// cannot be saved, the process killed while it saves, a flood of keys, a
// script that never ends. Through all of it the scores on the disk stay
// whole: the old file or the new one, never a broken one.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/run.h"
#include "support/test_support.h"
#include "support/trace_reader.h"

namespace tumbrill {
namespace {

namespace fs = std::filesystem;
using test::folderContents;
using test::NOON;
using test::readFile;
using test::ScratchFolder;
using test::startProgram;
using test::writeFile;

// A score file as an older run might have left it: a segment word that
// this build does not write, and a few names.
std::string oldScoreFile() {
    return test::scoreFileBytes(
        test::scoreEntry("ANNA", 10000) + test::scoreEntry("BO", 10000) + test::scoreEntry("CARL", 10000), 0x1A2B);
}

// The same table as the program saves it.
std::string savedScoreFile() { return test::scoreFileBytes(oldScoreFile().substr(7, 3 * 14)); }

// From the title menu down to Exit, which saves the scores.
const char* const EXIT_SCRIPT =
    "at 0.5 down Down\nat 0.58 up Down\n"
    "at 1.0 down Down\nat 1.08 up Down\n"
    "at 1.5 down Down\nat 1.58 up Down\n"
    "at 2.0 down Enter\nat 2.08 up Enter\n";

// A small tmpfs at `where`, in a mount namespace of this process alone:
// nothing else sees it, and it goes when the process does. Unlike file
// permissions, a read-only or full file system stops root as well.
class SmallDisk {
public:
    SmallDisk(const fs::path& where, const std::string& options) : where_(where), options_(options) {
        fs::create_directory(where);
        if (unshare(CLONE_NEWNS) != 0) {
            fail("unshare(CLONE_NEWNS)");
        } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            fail("making the mounts private");
        } else if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            fail("mount -t tmpfs");
        } else {
            mounted_ = true;
        }
    }
    ~SmallDisk() {
        if (mounted_) umount2(where_.c_str(), MNT_DETACH);
    }
    // Empty when the disk is there; else why not.
    const std::string& unavailable() const { return why_; }

    bool makeReadOnly() {
        return mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
    }
    // Writes a file until no byte more fits.
    void fillUp() {
        std::ofstream filler(where_ / "filler", std::ios::binary);
        std::string block(512, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    }

private:
    void fail(const char* what) { why_ = std::string(what) + ": " + std::strerror(errno); }

    fs::path where_;
    std::string options_;
    std::string why_;
    bool mounted_ = false;
};

struct Outcome {
    int status;
    std::string err;
};

// The program run in this process, with its current folder in `folder`.
// (Its messages are caught here: on a full or read-only disk the folder
// cannot hold them.)
Outcome runIn(const fs::path& folder, const std::vector<std::string>& args) {
    fs::path previous = fs::current_path();
    fs::current_path(folder);
    testing::internal::CaptureStderr();
    int status = runTumbrill(args);
    std::string err = testing::internal::GetCapturedStderr();
    fs::current_path(previous);
    return {status, err};
}

TEST(SaveFaults, AFailedSaveAtExitKeepsTheOldFileAndNamesItWithStatusOne) {
    struct Case {
        const char* what;
        const char* options;
        bool readOnly;
        bool fill;
        const char* message;  // a pattern: it names the path that failed
    };
    const Case cases[] = {
        {"read-only folder", "size=64k", true, false, "tumbrill: hiscore\\.hi: Read-only file system\n"},
        // The new copy of the file, which is removed again.
        {"no space left", "size=16k", false, true, "tumbrill: hiscore\\.hi\\.\\w{6}: Disk full\n"},
        // The folder, where no new file can be made.
        {"no file entry left", "size=64k,nr_inodes=2", false, false, "tumbrill: /.*/disk: Disk full\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeFile(folder / "exit.txt", EXIT_SCRIPT);
        SmallDisk disk(folder / "disk", c.options);
        if (!disk.unavailable().empty()) {
            GTEST_SKIP() << "needs a small tmpfs of its own, which takes root with CAP_SYS_ADMIN ("
                         << disk.unavailable() << ")";
        }
        writeFile(folder / "disk" / "hiscore.hi", oldScoreFile());
        if (c.fill) disk.fillUp();
        if (c.readOnly) {
            ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);
        }
        std::vector<std::string> before = folderContents(folder / "disk");

        Outcome run = runIn(folder / "disk", {"--headless", "--script", (folder / "exit.txt").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.message))) << run.err;
        EXPECT_EQ(readFile(folder / "disk" / "hiscore.hi"), oldScoreFile());
        EXPECT_EQ(folderContents(folder / "disk"), before) << "nothing left behind";
    }
}

// A recording on a disk that fills up in the middle of a game: the run
// ends at once, status 1, naming the file; the file holds whole lines up to
// the last one that fitted, and --demo replays every tick of them.
TEST(RecordingFaults, ARecordingCutShortByAFullDiskIsKeptWholeAndReplays) {
    ScratchFolder folder;
    SmallDisk disk(folder / "disk", "size=4k");
    if (!disk.unavailable().empty()) {
        GTEST_SKIP() << "needs a small tmpfs of its own, which takes root with CAP_SYS_ADMIN (" << disk.unavailable()
                     << ")";
    }
    writeFile(folder / "game.txt", "at 1.0 down Enter\nat 1.08 up Enter\nat 200 close\n");
    Outcome run = runIn(folder.path(), {"--headless", "--script", "game.txt", "--record", "disk/game.rec"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tumbrill: disk/game.rec: cannot write the recording: No space left on device\n");

    std::string recorded = readFile(folder / "disk" / "game.rec");
    ASSERT_GT(recorded.size(), 3000u) << "the disk took what fitted";
    EXPECT_EQ(recorded.back(), '\n') << "no line cut";
    long ticks = std::count(recorded.begin(), recorded.end(), '\n') - 1;

    writeFile(folder / "idle.txt", "at 90 close\n");
    Outcome replay = runIn(folder.path(),
                           {"--headless", "--script", "idle.txt", "--demo", "disk/game.rec", "--trace", "demo.jsonl"});
    EXPECT_EQ(replay.status, 0);
    EXPECT_EQ(replay.err, "") << "a whole recording, not a damaged one";
    long replayed = 0;
    bool inDemo = false;
    for (const test::TraceEvent& e : test::parseTrace(readFile(folder / "demo.jsonl"))) {
        if (e.event == "screen") {
            if (inDemo) break;
            inDemo = e.name == "demo";
        }
        replayed += inDemo && e.event == "tick";
    }
    EXPECT_EQ(replayed, ticks);
}

// Removes what saves that were killed left behind: their temporary files
// (the score file's name and six characters of their own) and a lock file.
int removeTemporaryFiles(const fs::path& folder) {
    int removed = 0;
    for (const std::string& name : folderContents(folder)) {
        if (std::regex_match(name, std::regex(R"(hiscore\.hi\.(\w{6}|lock))"))) removed += fs::remove(folder / name);
    }
    return removed;
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The runs that the next test kills on purpose. One that SIGKILL stops
// inside the leak check at its exit would leave the check's own messages
// ("Unable to get registers from thread ...") or an empty report file among
// the real reports of the sanitizer build; so these runs check no leaks
// when they are to be killed by SIGKILL, and write what the sanitizers find
// into a scratch folder of their own, which the test reads: a report there
// with anything in it is an error in the program. (SIGTERM only sets a flag
// once the program watches for it, so those runs keep the leak check.) In a
// build without sanitizers the settings do nothing.
class KilledRunReports {
public:
    KilledRunReports() {
        std::string pattern = (fs::temp_directory_path() / "tumbrill-reports-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
    }
    ~KilledRunReports() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    test::Environment environment(int signal) const {
        std::string logPath = ":log_path=" + (folder_ / "report").string();
        return {{"ASAN_OPTIONS", inherited("ASAN_OPTIONS") + logPath + (signal == SIGKILL ? ":detect_leaks=0" : "")},
                {"UBSAN_OPTIONS", inherited("UBSAN_OPTIONS") + logPath}};
    }
    // The reports with something in them, one after another.
    std::string reports() const {
        std::string all;
        for (const auto& e : fs::directory_iterator(folder_))
            if (fs::file_size(e.path()) > 0) all += e.path().filename().string() + ":\n" + readFile(e.path());
        return all;
    }

private:
    static std::string inherited(const char* name) {
        const char* value = std::getenv(name);
        return value ? value : "";
    }

    fs::path folder_;
};

// Kills the program at random moments of its run up to and just past the
// save at Exit, again and again. After every run "hiscore.hi" holds either
// the old file or the new one, whole; a save that SIGKILL interrupts leaves
// at most its temporary file behind, under a name no other save uses.
TEST(SaveFaults, ASignalDuringTheSaveNeverLeavesABrokenFile) {
    ScratchFolder folder;
    writeFile(folder / "exit.txt", EXIT_SCRIPT);
    const std::vector<std::string> args = {"--headless", "--script", "exit.txt"};

    // How long a run takes here, kill-free.
    std::vector<double> durations;
    for (int i = 0; i < 5; ++i) {
        writeFile(folder / "hiscore.hi", oldScoreFile());
        auto start = std::chrono::steady_clock::now();
        int status = waitFor(startProgram(args, folder.path()));
        durations.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(readFile(folder / "hiscore.hi"), savedScoreFile());
    }
    std::sort(durations.begin(), durations.end());
    const double duration = durations[2];

    std::mt19937 random(8);
    KilledRunReports reports;
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        int keptOld = 0, saved = 0, temporaryLeft = 0;
        for (int run = 0; run < 100; ++run) {
            writeFile(folder / "hiscore.hi", oldScoreFile());
            std::uniform_real_distribution<double> moment(0.5 * duration, 1.2 * duration);
            pid_t pid = startProgram(args, folder.path(), "/dev/null", "/dev/null", reports.environment(signal));
            std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
            kill(pid, signal);
            int status = waitFor(pid);

            std::string file = readFile(folder / "hiscore.hi");
            ASSERT_TRUE(file == oldScoreFile() || file == savedScoreFile())
                << "run " << run << ": " << file.size() << " bytes";
            file == oldScoreFile() ? ++keptOld : ++saved;
            temporaryLeft += removeTemporaryFiles(folder.path());  // killed inside the save
            if (WIFEXITED(status)) {
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_EQ(file, savedScoreFile()) << "a run that ended by itself saved";
            } else {
                EXPECT_EQ(WTERMSIG(status), signal);
                // SIGTERM is the window's close button: once the program
                // watches for it, it leaves through the save.
                if (signal == SIGTERM) {
                    EXPECT_EQ(file, oldScoreFile()) << "killed before it watched for SIGTERM";
                }
            }
        }
        std::printf("%s: %d runs kept the old file, %d saved the new one, %d left a temporary file\n",
                    strsignal(signal), keptOld, saved, temporaryLeft);
    }
    std::string found = reports.reports();
    EXPECT_TRUE(found.empty()) << "the sanitizers found errors in killed runs:\n" << found;

    // A save never opens a name that is already there: the temporary file
    // of one that was killed (here one of an older build's fixed name) stays
    // as it is, and the save goes on beside it.
    writeFile(folder / "hiscore.hi", oldScoreFile());
    writeFile(folder / "hiscore.hi.new", savedScoreFile().substr(0, 60));
    int status = waitFor(startProgram(args, folder.path()));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(folder / "hiscore.hi"), savedScoreFile());
    EXPECT_EQ(readFile(folder / "hiscore.hi.new"), savedScoreFile().substr(0, 60));
    EXPECT_EQ(folderContents(folder.path()), (std::vector<std::string>{"exit.txt", "hiscore.hi", "hiscore.hi.new"}));
}

// The clock step at a time of the run, as the trace numbers them.
long long stepAt(double seconds) { return clockStepAt(NOON + static_cast<int64_t>(seconds * 100)); }

// 10,000 keys typed at one moment while the game is paused: the key buffer
// keeps the first 15, none of them P, and drops the rest, P's among them,
// so the game stays paused until P comes again. The script never closes:
// the run ends at --max-seconds with status 3.
TEST(KeyFlood, TenThousandKeysAtOnceKeepFifteenAndTheGameGoesOn) {
    ScratchFolder folder;
    std::string script = "at 0.5 tap Enter\nat 3 tap P\n";
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < 10000; ++i) script += std::string("at 4 type \"") + alphabet[i < 15 ? i : i % 26] + "\"\n";
    script += "at 6 type \"P\"\n";
    writeFile(folder / "flood.txt", script);

    test::RunResult r = test::runProgram(
        {"--headless", "--script", "flood.txt", "--max-seconds", "30", "--trace", "trace.jsonl"}, folder.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("--max-seconds"), std::string::npos) << r.err;

    int ticksBefore = 0, ticksPaused = 0, ticksAfter = 0, landingsAfter = 0;
    for (const test::TraceEvent& e : test::parseTrace(readFile(folder / "trace.jsonl"))) {
        if (e.event != "tick" && e.event != "landing") continue;
        long long step = e["step"];
        bool tick = e.event == "tick";
        if (step < stepAt(3)) ticksBefore += tick;
        if (step > stepAt(3.2) && step < stepAt(6)) ticksPaused += tick;
        if (step > stepAt(6.2)) {
            ticksAfter += tick;
            landingsAfter += !tick;
        }
    }
    EXPECT_GT(ticksBefore, 0) << "the game was under way";
    EXPECT_EQ(ticksPaused, 0) << "a P beyond the fifteenth key was kept";
    EXPECT_GT(ticksAfter, 100) << "the game went on";
    EXPECT_GT(landingsAfter, 0);
}

}  // namespace
}  // namespace tumbrill
