// SPDX-License-Identifier: MIT
// Headless runs skip the polls of a wait that could only repeat what the wait
// saw: random scripts through every screen of the game leave the same files,
// byte for byte, as when every poll is made, in the default and in the
// responsive mode.
//
// TUMBRILL_RANDOM_SCRIPTS=N runs N scripts instead of the usual few hundred,
// TUMBRILL_RANDOM_SCRIPTS_SEED=S starts at seed S; a difference names the
// seed of its script, which then comes back alone with both set (N=1).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

namespace fs = std::filesystem;

constexpr int USUAL_SCRIPTS = 240;
constexpr int PARALLEL_RUNS = 4;
constexpr auto RUN_LIMIT = std::chrono::seconds(30);  // one run, on a loaded machine

struct Script {
    std::vector<std::string> args;  // besides --headless and --script
    std::string text;
};

// splitmix64: the same numbers from a seed on every machine and library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    double between(double low, double high) { return low + (high - low) * static_cast<double>(next() >> 11) * 0x1p-53; }
    bool chance(double p) { return between(0, 1) < p; }
    template <class T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

private:
    uint64_t state_;
};

// Writes a script forward in time, as a player would go through the game:
// `now` is where the next action goes.
class ScriptWriter {
public:
    ScriptWriter(Random& random, int64_t startCentiseconds) : random_(random), start_(startCentiseconds) {}

    double now = 0.5;

    void line(double at, const std::string& action) {
        char time[32];
        std::snprintf(time, sizeof time, "at %.6f ", at);
        text_ += time + action + "\n";
    }
    // A key held for a while, then a pause of `after` seconds.
    void hold(const char* key, double held, double after) {
        double at = when();
        line(at, std::string("down ") + key);
        line(at + held, std::string("up ") + key);
        now = at + held + after;
    }
    void menuKey(const char* key) { hold(key, random_.between(0.07, 0.12), random_.between(0.25, 0.5)); }
    void tap(const char* key, double after) {
        double at = when();
        line(at, std::string("tap ") + key);
        now = at + 0.05 + after;
    }
    void type(const std::string& text, double after) {
        double at = when();
        line(at, "type \"" + text + "\"");
        now = at + 0.05 * static_cast<double>(text.size()) + after;
    }
    void wait(double seconds) { now += seconds; }

    // Mostly `now`; now and then on or a poll beside the next clock step.
    double when() {
        if (!random_.chance(0.3)) return now;
        return stepEdgeAfter(now) + random_.pick({-20e-6, -1e-6, 0.0, 1e-6, 19e-6, 20e-6, 40e-6});
    }
    double stepEdgeAfter(double seconds) const {
        int64_t centis = start_ + static_cast<int64_t>(seconds * 100);
        int64_t day = centis / CENTISECONDS_PER_DAY * CENTISECONDS_PER_DAY;
        int64_t edge = day + std::min(firstCentisecondOfStep(clockStepAt(centis % CENTISECONDS_PER_DAY) + 1),
                                      CENTISECONDS_PER_DAY);
        return static_cast<double>(edge - start_) / 100;
    }

    // State dumps and screenshots here and there: at the moment of an
    // action, at clock steps, anywhere.
    void maybeLookAt() {
        if (!random_.chance(0.35)) return;
        double at = random_.chance(0.5) ? now : when();
        ++looks_;
        line(at, random_.chance(0.5) ? "state s" + std::to_string(looks_) + ".json"
                                     : "screenshot p" + std::to_string(looks_) + ".png");
    }

    std::string text() const { return text_; }

private:
    Random& random_;
    int64_t start_;
    std::string text_;
    int looks_ = 0;
};

const char* const GAME_KEYS[] = {"Left", "Right", "Up", "Down", "Left", "Right", "Up", "Space", "Enter", "Z"};
const char* const NAME_CHARACTERS[] = {"A", "z", "9", "!", "@", "#", "$", "%", "^", "&",  "*", "(",
                                       ")", "-", "=", "[", "]", ";", ",", ".", "/", "`",  "~", " ",
                                       "_", "+", "{", "}", "|", ":", "<", ">", "?", "\\", "'"};

// A few seconds of play: moves, rotations and drops held for a while or
// tapped, now and then the pause or the quit prompt answered N.
void play(Random& random, ScriptWriter& w) {
    double until = w.now + random.between(0.5, 5);
    while (w.now < until) {
        switch (random.below(8)) {
            case 0: w.tap(random.pick(GAME_KEYS), random.between(0, 0.3)); break;
            case 1:
                w.hold("P", 0.07, random.between(0.2, 1.5));
                w.tap("P", random.between(0.1, 0.4));
                break;
            case 2:
                w.hold("Q", 0.1, random.between(0.2, 1));
                w.type(random.chance(0.8) ? "n" : "x", random.between(0.2, 0.5));
                if (random.chance(0.5)) w.tap("N", 0.3);
                break;
            case 3: w.line(w.when(), "port " + std::to_string(random.below(256))); break;
            default: w.hold(random.pick(GAME_KEYS), random.between(0.005, 0.6), random.between(0, 0.4)); break;
        }
        w.maybeLookAt();
    }
}

// Down held until the well is full, a name of odd characters (with a
// Backspace or an Escape now and then), the table, and Play Again.
// True when the answer was Y.
bool playToTheEnd(Random& random, ScriptWriter& w) {
    w.hold("Down", random.between(6.5, 7.5), random.between(0.3, 1.5));
    w.maybeLookAt();
    std::string name;
    for (int n = random.below(12); n > 0; --n) name += random.pick(NAME_CHARACTERS);
    w.type(name, 0.1);
    if (random.chance(0.3)) w.tap(random.chance(0.5) ? "Backspace" : "Escape", 0.1);
    w.maybeLookAt();
    w.tap("Enter", random.between(0.3, 1.5));
    w.maybeLookAt();
    w.tap(random.chance(0.7) ? "Space" : "Down", random.between(0.6, 1.2));
    if (random.chance(0.3)) w.tap("Down", 0.2);
    w.maybeLookAt();
    bool again = random.chance(0.5);
    w.type(again ? "y" : "n", random.between(0.5, 1.0));
    return again;
}

// From the menu, on its first item, into one of its screens and back (or
// into a game, which may come back to the menu or end the script).
void fromTheMenu(Random& random, ScriptWriter& w) {
    switch (random.below(6)) {
        case 0:  // the start level, both ways
            w.menuKey("Down");
            for (int n = random.below(4); n >= 0; --n) w.menuKey(random.chance(0.7) ? "Right" : "Left");
            w.menuKey("Up");
            break;
        case 1:  // the table
            w.menuKey("Down");
            w.menuKey("Down");
            w.menuKey("Enter");
            w.maybeLookAt();
            w.tap(random.chance(0.5) ? "Space" : "Q", random.between(0.4, 1));
            break;
        case 2:  // the demo, stopped by a key or left to play on
            w.wait(random.between(15.2, 17));
            w.maybeLookAt();
            w.wait(random.between(0, 3));
            w.tap(random.pick(GAME_KEYS), random.between(0.3, 1));
            break;
        case 3: {  // a game quitted
            w.menuKey("Enter");
            play(random, w);
            w.hold("Q", 0.1, random.between(0.3, 0.8));
            w.type("y", random.between(0.5, 1));
            break;
        }
        default:  // games to their end, as long as Play Again is answered Y
            w.menuKey("Enter");
            do play(random, w);
            while (playToTheEnd(random, w) && random.chance(0.8));
            w.wait(1);
            break;
    }
    w.maybeLookAt();
}

Script randomScript(uint64_t seed) {
    Random random(seed);
    Script script;
    int64_t start = 12 * 360000;
    if (random.chance(0.25)) {  // midnight during the run
        start = CENTISECONDS_PER_DAY - random.below(2000);
        char clock[32];
        std::snprintf(clock, sizeof clock, "23:59:%02d.%02d", static_cast<int>(start / 100 % 60),
                      static_cast<int>(start % 100));
        script.args = {"--clock", clock};
    }
    ScriptWriter w(random, start);
    for (int n = 1 + random.below(3); n > 0; --n) fromTheMenu(random, w);
    if (random.chance(0.4)) {  // --max-seconds at a clock step, an action or anywhere
        double end = random.chance(0.5) ? w.stepEdgeAfter(random.between(0.5, w.now)) : random.between(0.5, w.now + 1);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.6f", end + random.pick({-1e-6, 0.0, 1e-6, 0.05}));
        script.args.insert(script.args.end(), {"--max-seconds", seconds});
    }
    w.line(w.now + random.between(0, 1), "close");
    if (random.chance(0.5)) script.args.insert(script.args.end(), {"--wav", "sound.wav"});
    if (random.chance(0.5)) script.args.insert(script.args.end(), {"--record", "games.rec"});
    if (random.chance(0.7)) script.args.insert(script.args.end(), {"--trace", "trace.jsonl"});
    script.text = w.text();
    return script;
}

// One run of the program in its own folder, under a time limit.
struct Run {
    fs::path folder;
    std::vector<std::string> args;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point deadline;
    int status = -1;  // 1000: out of time
};

void startRun(Run& run, const std::string& scriptText) {
    fs::create_directories(run.folder);
    test::writeFile(run.folder / "game.script", scriptText);
    run.pid = test::startProgram(run.args, run.folder, run.folder / "stdout", run.folder / "stderr");
    run.deadline = std::chrono::steady_clock::now() + RUN_LIMIT;
}

bool finished(Run& run) {
    if (run.status >= 0) return true;
    int status = 0;
    if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    if (std::chrono::steady_clock::now() < run.deadline) return false;
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &status, 0);
    run.status = 1000;
    return true;
}

// What differs between the folders of two runs of one script; empty when
// nothing does.
std::string differences(const Run& skipping, const Run& everyPoll) {
    if (skipping.status == 1000 || everyPoll.status == 1000) return "a run took longer than its limit\n";
    std::string found;
    if (skipping.status != everyPoll.status)
        found += "exit status " + std::to_string(skipping.status) + " and " + std::to_string(everyPoll.status) + "\n";
    std::vector<std::string> names = test::folderContents(skipping.folder);
    if (names != test::folderContents(everyPoll.folder)) found += "not the same files written\n";
    for (const std::string& name : names) {
        std::string a = test::readFile(skipping.folder / name);
        std::string b = test::readFile(everyPoll.folder / name);
        if (a == b) continue;
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        found += name + " differs from byte " + std::to_string(at) + "\n";
    }
    return found;
}

// How many of the traced runs reached each screen and prompt.
struct ScreensReached {
    static constexpr const char* MARKS[] = {"\"menu\"",        "\"game\"",     "\"demo\"",    "\"game over\"",
                                            "\"high scores\"", "\"key\": 25}", "\"key\": 16}"};
    static constexpr const char* NAMES[] = {"menu", "game", "demo", "game over", "high scores", "pause", "quit prompt"};
    int traced = 0;
    std::array<int, std::size(MARKS)> runs{};

    void count(const fs::path& trace) {
        if (!fs::exists(trace)) return;
        ++traced;
        std::string text = test::readFile(trace);
        for (size_t i = 0; i < runs.size(); ++i) runs[i] += test::contains(text, MARKS[i]);
    }
    void print() const {
        std::printf("of %d traced runs, reached:", traced);
        for (size_t i = 0; i < runs.size(); ++i)
            std::printf(" %s %d%s", NAMES[i], runs[i], i + 1 < runs.size() ? "," : "\n");
    }
};

// One script run twice, skipping and with --every-poll.
struct Pair {
    std::string what;  // the script's seed or name, for the message
    const Script* script;
    Run skipping, everyPoll;
};

Pair pairFor(const std::string& what, const Script& script, const fs::path& folder, bool responsive) {
    Pair pair{what, &script, {}, {}};
    pair.skipping.folder = folder / "skipping";
    pair.everyPoll.folder = folder / "every-poll";
    for (Run* run : {&pair.skipping, &pair.everyPoll}) {
        run->args = {"--headless", "--script", "game.script"};
        run->args.insert(run->args.end(), script.args.begin(), script.args.end());
        if (responsive) run->args.push_back("--responsive");
    }
    pair.everyPoll.args.push_back("--every-poll");
    return pair;
}

// Each script run with and without --every-poll, in the default mode and
// in the responsive mode, a few runs at once: every pair must leave the
// same files. A pair's folders go as soon as it has been compared.
ScreensReached expectTheSameFiles(const std::vector<std::pair<std::string, Script>>& scripts) {
    test::ScratchFolder scratch;
    std::deque<Pair> waiting;
    for (size_t i = 0; i < scripts.size(); ++i) {
        for (bool responsive : {false, true}) {
            fs::path folder = scratch / (std::to_string(i) + (responsive ? "-responsive" : ""));
            waiting.push_back(pairFor(scripts[i].first, scripts[i].second, folder, responsive));
        }
    }
    size_t pairs = waiting.size();
    ScreensReached reached;
    int differing = 0;
    std::deque<Pair> running;
    while (!waiting.empty() || !running.empty()) {
        auto unfinished = [&] {
            size_t runs = 0;
            for (Pair& pair : running) runs += !finished(pair.skipping) + !finished(pair.everyPoll);
            return runs;
        };
        while (unfinished() + 2 <= PARALLEL_RUNS && !waiting.empty()) {
            running.push_back(std::move(waiting.front()));
            waiting.pop_front();
            startRun(running.back().skipping, running.back().script->text);
            startRun(running.back().everyPoll, running.back().script->text);
        }
        std::erase_if(running, [&](Pair& pair) {
            if (!finished(pair.skipping) || !finished(pair.everyPoll)) return false;
            reached.count(pair.skipping.folder / "trace.jsonl");
            if (std::string found = differences(pair.skipping, pair.everyPoll); !found.empty()) {
                ++differing;
                std::string args;
                for (size_t a = 3; a < pair.skipping.args.size(); ++a) args += " " + pair.skipping.args[a];
                ADD_FAILURE() << pair.what << ", run with" << args << " and with --every-poll besides:\n"
                              << found << "The script:\n"
                              << pair.script->text;
            }
            fs::remove_all(pair.skipping.folder.parent_path());
            return true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("%zu scripts, %zu pairs of runs, %d differing\n", scripts.size(), pairs, differing);
    reached.print();
    return reached;
}

uint64_t fromEnvironment(const char* name, uint64_t otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : otherwise;
}

TEST(RandomScripts, RunsLeaveTheSameFilesWithAndWithoutEveryPoll) {
    uint64_t count = fromEnvironment("TUMBRILL_RANDOM_SCRIPTS", USUAL_SCRIPTS);
    uint64_t firstSeed = fromEnvironment("TUMBRILL_RANDOM_SCRIPTS_SEED", 1);
    std::vector<std::pair<std::string, Script>> scripts;
    for (uint64_t seed = firstSeed; seed < firstSeed + count; ++seed)
        scripts.emplace_back("seed " + std::to_string(seed), randomScript(seed));
    ScreensReached reached = expectTheSameFiles(scripts);
    // The scripts go everywhere: a screen no run reaches is left untested.
    if (count >= USUAL_SCRIPTS) {
        for (size_t i = 0; i < reached.runs.size(); ++i) EXPECT_GT(reached.runs[i], 0) << reached.NAMES[i];
    }
}

// Scripts that once gave different files.
TEST(RandomScripts, FoundDifferencesStayMended) {
    std::vector<std::pair<std::string, Script>> scripts = {
        {"a state dump as the menu's wait fills up",
         {{}, "at 1.6497 state x.json\nat 3 screenshot y.png\nat 4 close\n"}},
    };
    expectTheSameFiles(scripts);
}

}  // namespace
}  // namespace tumbrill
