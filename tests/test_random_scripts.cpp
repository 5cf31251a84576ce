// SPDX-License-Identifier: MIT
// Headless runs skip the polls of a wait that could only repeat what the wait
// saw: random scripts through every screen of the game leave the same files,
// byte for byte, as when every poll is made, in the default and in the
// responsive mode.
//
// TUMBRILL_RANDOM_SCRIPTS=N runs N scripts instead of the usual few hundred,
// TUMBRILL_RANDOM_SCRIPTS_SEED=S starts at seed S; a difference names the
// seed of its script, which then comes back alone with both set (N=1).
// The videos' frames are compared the same way, in this process, on a few
// of the scripts (TUMBRILL_RANDOM_VIDEOS=N for more).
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
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "backends/headless/script.h"
#include "cli/options.h"
#include "cli/run.h"
#include "engine/state_json.h"
#include "frontend/score_file.h"
#include "platform/machine.h"
#include "platform/png_image.h"
#include "platform/video_encoder.h"
#include "support/random.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

namespace fs = std::filesystem;

constexpr int USUAL_SCRIPTS = 240;
constexpr int USUAL_VIDEOS = 6;
constexpr int PARALLEL_RUNS = 4;
constexpr auto RUN_LIMIT = std::chrono::seconds(30);  // one run, on a loaded machine

struct Script {
    std::vector<std::string> args;  // besides --headless and --script
    std::string text;
};

using test::Random;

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
    // Two keys held one over the other, as a player rolls from one to the
    // next: the second pressed `lead` seconds before the first goes up.
    void overlap(const char* first, const char* second, double held, double lead, double after) {
        double at = when();
        line(at, std::string("down ") + first);
        line(at + held - lead, std::string("down ") + second);
        line(at + held, std::string("up ") + first);
        line(at + 2 * held - lead, std::string("up ") + second);
        now = at + 2 * held - lead + after;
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
// tapped, or held one over the other, now and then the pause or the quit
// prompt answered N.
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
            case 4: {
                double held = random.between(0.02, 0.6);
                w.overlap(random.pick(GAME_KEYS), random.pick(GAME_KEYS), held, random.between(0.001, held),
                          random.between(0, 0.4));
                break;
            }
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

// The video files of a few scripts, in each format at 320 x 240: the same
// bytes with and without --every-poll, in both modes.
TEST(RandomScripts, VideoFilesAreTheSameWithAndWithoutEveryPoll) {
    const char* const formats[] = {"gif", "mp4", "webm", "gif"};
    uint64_t count = fromEnvironment("TUMBRILL_RANDOM_VIDEOS", std::size(formats));
    uint64_t firstSeed = fromEnvironment("TUMBRILL_RANDOM_SCRIPTS_SEED", 1);
    std::vector<std::pair<std::string, Script>> scripts;
    for (uint64_t seed = firstSeed; seed < firstSeed + count; ++seed) {
        Script script = randomScript(seed);
        const char* format = formats[(seed - firstSeed) % std::size(formats)];
        script.args.insert(script.args.end(), {"--video", std::string("v.") + format, "--video-scale", "1"});
        scripts.emplace_back("seed " + std::to_string(seed) + ", ." + format, script);
    }
    expectTheSameFiles(scripts);
}

// A video's encoder that keeps a digest of each frame and of the sound,
// and the frames named in `kept` whole.
class FrameDigests : public VideoEncoder {
public:
    explicit FrameDigests(std::set<int64_t> kept) : kept_(std::move(kept)) {}
    void picture(const VideoMemory& video) override {
        uint64_t digest = 1469598103934665603ull;
        auto mix = [&digest](const uint8_t* bytes, size_t size) {
            for (size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 1099511628211ull;
        };
        mix(video.pixels.data(), video.pixels.size());
        mix(&video.palette[0].red, sizeof(Rgb6) * video.palette.size());
        frames.push_back(digest);
        if (kept_.count(static_cast<int64_t>(frames.size()) - 1)) keptFrames.push_back(video);
    }
    void sound(std::span<const int16_t> samples) override {
        for (int16_t sample : samples) soundDigest = (soundDigest ^ static_cast<uint16_t>(sample)) * 1099511628211ull;
        soundSamples += samples.size();
    }
    void finish() override {}

    std::vector<uint64_t> frames;
    std::vector<VideoMemory> keptFrames;
    uint64_t soundDigest = 1469598103934665603ull;
    size_t soundSamples = 0;

private:
    std::set<int64_t> kept_;
};

// The first moment of frame k, in the script's own words.
std::string frameMoment(int64_t k) {
    constexpr int64_t FPS = VideoEncoder::FRAMES_PER_SECOND;
    int64_t micros = (k * 1000000 + FPS - 1) / FPS;
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000));
    return text;
}

// What frame k shows differs from the screenshot taken at its moment: where.
std::string pictureDifference(const VideoMemory& frame, const fs::path& png) {
    if (!fs::exists(png)) return "no screenshot " + png.filename().string();
    test::PngPicture shot = test::readPng(png);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            uint8_t index = frame.pixels[static_cast<size_t>(y * SCREEN_WIDTH + x)];
            const Rgb6& c = frame.palette[index];
            const std::array<uint8_t, 3> rgb = {expandColour(c.red), expandColour(c.green), expandColour(c.blue)};
            if (shot.at(x, y) != index || shot.palette[index] != rgb)
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "";
}

// One run of a script in this process and a folder of its own, with the
// frames of a video from its start, and screenshots at the moments of the
// frames in `shots`, which the frames must equal.
FrameDigests videoOf(const Script& script, const std::set<int64_t>& shots, bool skipWaits, bool responsive) {
    test::ScratchFolder folder;
    std::vector<std::string> args = {"--headless", "--script", "game.script"};
    args.insert(args.end(), script.args.begin(), script.args.end());
    Options options = parseOptions(args);
    std::string text = script.text;
    for (int64_t k : shots) text += "at " + frameMoment(k) + " screenshot v" + std::to_string(k) + ".png\n";
    HeadlessOptions h;
    h.script = parseScript(text, "game.script");
    h.startCentiseconds = options.startCentiseconds;
    h.maxMicros = options.maxMicros;
    if (h.maxMicros < 0) {
        h.maxMicros = scriptEndMicros(h.script);
        h.maxIsScriptEnd = h.maxMicros >= 0;
    }
    h.skipWaits = skipWaits;
    h.responsive = responsive;
    HeadlessPlatform platform(h);
    Game game(platform);
    game.responsive = responsive;
    platform.setStateWriter(
        [&game](const std::string& path, std::string& error) { return writeStateJson(game, path, error); });
    auto digests = std::make_unique<FrameDigests>(shots);
    FrameDigests* seen = digests.get();
    platform.recordVideo(std::move(digests), false);
    loadHighScores(game);
    playProgram(game);
    size_t kept = 0;
    for (int64_t k : shots) {
        if (k >= static_cast<int64_t>(seen->frames.size())) continue;  // after the run's end
        std::string found = pictureDifference(seen->keptFrames[kept++], folder / ("v" + std::to_string(k) + ".png"));
        EXPECT_EQ(found, "") << "frame " << k << " is not the screenshot at " << frameMoment(k) << " s; the script:\n"
                             << script.text;
    }
    FrameDigests result = std::move(*seen);
    return result;
}

// The pictures and the sound a video is made of are the same whether the
// waits are skipped or every poll is made, in both modes; and each frame is
// the screenshot a script takes at the frame's moment.
TEST(RandomScripts, VideoFramesAreTheSameWithEveryPollAndAreTheScreenshots) {
    uint64_t count = fromEnvironment("TUMBRILL_RANDOM_VIDEOS", USUAL_VIDEOS);
    uint64_t firstSeed = fromEnvironment("TUMBRILL_RANDOM_SCRIPTS_SEED", 1);
    size_t frames = 0, shots = 0;
    for (uint64_t seed = firstSeed; seed < firstSeed + count; ++seed) {
        Script script = randomScript(seed);
        Random random(seed ^ 0x5EED);
        for (bool responsive : {false, true}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (responsive ? ", --responsive" : ""));
            std::set<int64_t> moments;
            for (int n = 0; n < 12; ++n) moments.insert(random.below(60 * 40));
            FrameDigests skipping = videoOf(script, moments, true, responsive);
            FrameDigests everyPoll = videoOf(script, {}, false, responsive);
            ASSERT_EQ(skipping.frames.size(), everyPoll.frames.size()) << "frames; the script:\n" << script.text;
            for (size_t k = 0; k < skipping.frames.size(); ++k)
                ASSERT_EQ(skipping.frames[k], everyPoll.frames[k]) << "frame " << k << "; the script:\n" << script.text;
            EXPECT_EQ(skipping.soundSamples, everyPoll.soundSamples) << "the script:\n" << script.text;
            EXPECT_EQ(skipping.soundDigest, everyPoll.soundDigest) << "the script:\n" << script.text;
            shots += skipping.keptFrames.size();
            frames += skipping.frames.size();
        }
    }
    std::printf("%llu scripts, twice each: %zu frames alike, %zu of them against screenshots\n",
                static_cast<unsigned long long>(count), frames, shots);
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
