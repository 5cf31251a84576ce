// SPDX-License-Identifier: MIT
// The window's replay keys through the real SDL back end (SDL's dummy
// drivers), pressed in random orders at random moments of a replay of a
// recording's games: pauses, steps, speeds, restarts, the next and the
// previous game, on a game's first and last tick and in its closing
// second. Whatever the keys, every game starts afresh and goes tick for
// tick as the plain replay (and --verify) has it; a step while paused is
// one tick and no more, and the clock stands still between steps (P pauses
// and resumes as Space does); a jump is taken in the game it was asked
// for, paused or not, and starts the game it names. Escape, or any other
// key of the game's, leaves the replay.
//
// TUMBRILL_REPLAY_CASES=N runs N sequences instead of the usual few,
// TUMBRILL_REPLAY_SEED=S starts at seed S; a failure names its seed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/sdl_platform.h"
#include "engine/game.h"
#include "frontend/demo.h"
#include "frontend/recording_file.h"
#include "frontend/verify.h"
#include "platform/close_signals.h"
#include "support/random.h"
#include "support/sdl_keys.h"
#include "support/sdl_thread.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The usual sequences, from a seed whose sequences reach every corner.
constexpr int USUAL_CASES = 2;
constexpr uint64_t USUAL_SEED = 3;
constexpr int MAX_JUMPS = 6;               // a sequence, so that it ends
constexpr auto CASE_LIMIT = 60s;           // one sequence, on a loaded machine
constexpr auto STILL_WHILE_PAUSED = 70ms;  // more than a clock step at 1x
constexpr auto JUMP_LIMIT = 3s;            // a tick at 1x, on a loaded machine

// What the end of a tick left.
struct TickState {
    GameState state;
    Board board;
    bool operator==(const TickState& other) const {
        const GameState &a = state, &b = other.state;
        return a.score == b.score && a.totalLines == b.totalLines && a.level == b.level && a.pieceX == b.pieceX &&
               a.pieceY == b.pieceY && a.rotation == b.rotation && a.currentPiece == b.currentPiece &&
               a.nextPiece == b.nextPiece && a.gravityCount == b.gravityCount && a.dropDelay == b.dropDelay &&
               board.cells == other.board.cells;
    }
};

// One start of a recorded game, and what became of it.
struct Played {
    int number;
    std::vector<TickState> ticks;
    ReplayJump jump = ReplayJump::None;  // the jump that ended it
    TickState end{};                     // the game as it was left
};

// A game's ticks, and the game at its end (its last piece landed).
struct Replay {
    std::vector<TickState> ticks;
    TickState end;
};

using test::pushKey;
using test::Random;

// Hands every call to the back end below, and sees the replay through the
// hooks: the ticks of each game, the jumps taken. `player`, when set, is
// asked at the end of each tick and at each poll what to press.
class Watcher : public BackEnd {
public:
    explicit Watcher(BackEnd& below) : below_(below) {}

    // The picture and the waiting loops go down before each poll.
    template <class F>
    auto polled(F call) {
        below_.waitingLoops = waitingLoops;
        if (below_.video.writes != video.writes || below_.video.paletteVersion != video.paletteVersion)
            below_.video = video;
        if (onPoll) onPoll();
        return call();
    }

    void enterGraphicsMode() override { below_.enterGraphicsMode(); }
    void enterTextMode() override { below_.enterTextMode(); }
    uint8_t readPort() override {
        return polled([&] { return below_.readPort(); });
    }
    bool takeKey(KeyStroke& key) override {
        return polled([&] { return below_.takeKey(key); });
    }
    TimeOfDay timeOfDay() override {
        return polled([&] {
            lastTime = below_.timeOfDay();
            ++timeReadings;
            return lastTime;
        });
    }
    bool queueNote(const Note& note) override { return below_.queueNote(note); }
    VoiceProgress voiceProgress() override {
        return polled([&] { return below_.voiceProgress(); });
    }
    // The voice's wait as polls of the voice, so that the player can press
    // keys while a paused replay waits for its music.
    void waitForVoice() override {
        auto same = [](const VoiceProgress& a, const VoiceProgress& b) {
            return a.waitingEntries == b.waitingEntries && a.waitingTones == b.waitingTones &&
                   a.ticksLeft == b.ticksLeft;
        };
        VoiceProgress before = voiceProgress(), now = before;
        while (now.ticksLeft > 0 && same(now, before)) now = voiceProgress();
    }
    void warn(const std::string& message) override { below_.warn(message); }
    void useControls(Controls controls) override { below_.useControls(controls); }

    void replayStarts(int number, int count) override {
        leave();
        played.push_back({number, {}});
        below_.replayStarts(number, count);
    }
    void replayTicked() override {
        played.back().ticks.push_back({game->state, game->board});
        below_.replayTicked();
        if (onTick) onTick();
    }
    ReplayJump takeReplayJump() override {
        ReplayJump jump = below_.takeReplayJump();
        if (jump != ReplayJump::None) played.back().jump = jump;
        if (onJump) onJump(jump);
        return jump;
    }

    // The game the latest start left, as it was left.
    void leave() {
        if (!played.empty()) played.back().end = {game->state, game->board};
    }

    const Game* game = nullptr;
    std::vector<Played> played;
    TimeOfDay lastTime{};
    uint64_t timeReadings = 0;
    std::function<void()> onTick, onPoll;
    std::function<void(ReplayJump)> onJump;

private:
    BackEnd& below_;
};

// The window's back end behind a watcher, and a game on it that replays
// `games` and ends the program after the last.
struct WatchedReplay {
    explicit WatchedReplay(const std::vector<RecordedGame>& games, const SdlOptions& options = {})
        : window(makeSdlPlatform(options)), watcher(*window), game(watcher) {
        watcher.game = &game;
        test::prepareGame(game);
        game.demoGames = games;
        game.demoExit = true;
    }
    std::unique_ptr<BackEnd> window;
    Watcher watcher;
    Game game;
};

// Each game of the recording replayed alone on the headless machine.
std::vector<Replay> plainReplays(const std::vector<RecordedGame>& games) {
    std::vector<Replay> replays;
    for (const RecordedGame& recorded : games) {
        test::Machine m;
        Watcher watcher(m.platform);
        Game game(watcher);
        watcher.game = &game;
        test::prepareGame(game);
        game.demoGames = {recorded};
        runDemo(game);
        EXPECT_EQ(watcher.played.size(), 1u);
        replays.push_back({watcher.played.front().ticks, {game.state, game.board}});
    }
    return replays;
}

void press(SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) pushKey(type, key);
}

ReplayJump jumpOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_PAGEDOWN: return ReplayJump::Next;
        case SDLK_PAGEUP: return ReplayJump::Previous;
        case SDLK_HOME: return ReplayJump::Restart;
        default: return ReplayJump::None;
    }
}

const char* nameOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_SPACE: return "Space";
        case SDLK_p: return "P";
        case SDLK_RIGHT: return "Right";
        case SDLK_UP: return "Up";
        case SDLK_DOWN: return "Down";
        case SDLK_PAGEDOWN: return "PageDown";
        case SDLK_PAGEUP: return "PageUp";
        case SDLK_HOME: return "Home";
        default: return "?";
    }
}

int64_t hundredths(const TimeOfDay& t) { return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths; }

// Whether every key pressed has been taken in by the back end.
bool keysTakenIn() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP) == 0; }

// A player at the keys, by the numbers of a seed: mostly at 8x, now and
// then slower, pausing and stepping, jumping on a game's first or last
// tick (and so in its closing second), anywhere, or while paused. It checks
// as it goes that a pause stands still and a step is one tick, and keeps a
// log of what it pressed for the failure messages.
class Player {
public:
    Player(uint64_t seed, Watcher& watcher, const std::vector<Replay>& plain)
        : random_(seed), watcher_(watcher), plain_(plain) {
        for (int i = 0; i < 3; ++i) pressNow(SDLK_UP);
        watcher.onTick = [this] { ticked(); };
        watcher.onPoll = [this] { polled(); };
        watcher.onJump = [this](ReplayJump jump) { jumped(jump); };
    }

    std::string log;
    // What the sequence did: steps, jumps asked for at a game's last tick
    // (taken in its closing second) and while paused, and all jumps.
    int steps = 0, lastTickJumps = 0, pausedJumps = 0, jumps = 0;

private:
    // Running: the replay plays. PauseAsked, StepAsked: the key is on its
    // way and its effect may still be to come. Still: paused, and nothing
    // may move. Stepping: one tick runs. Jumping: paused, a jump runs to the
    // end of its tick.
    enum class State { Running, PauseAsked, Still, StepAsked, Stepping, Jumping };

    void pressNow(SDL_Keycode key) {
        press(key);
        log += std::string(" ") + nameOf(key) + "@" + std::to_string(watcher_.played.size()) + ":" +
               std::to_string(watcher_.played.empty() ? 0 : watcher_.played.back().ticks.size());
        if (jumpOf(key) != ReplayJump::None) {
            pendingJump_ = true;
            jumpIn_ = watcher_.played.size();
            ++jumps;
        }
    }

    // Space and the game's own pause key in turn: either pauses and resumes.
    SDL_Keycode pauseKey() { return pauseKeys_++ % 2 ? SDLK_p : SDLK_SPACE; }

    void beStill(int ticksAllowed) {
        state_ = State::Still;
        stillSince_ = Clock::now();
        readingsAtStill_ = watcher_.timeReadings;
        firstReading_.reset();
        ticksAllowed_ = ticksAllowed;
    }

    void ticked() {
        switch (state_) {
            case State::Still:
                if (--ticksAllowed_ < 0) ADD_FAILURE() << "a tick ended while paused:" << log;
                return;
            case State::StepAsked:
            case State::Stepping:
            case State::Jumping: ++ticksInStep_; return;
            case State::PauseAsked: return;
            case State::Running: break;
        }
        const Played& now = watcher_.played.back();
        int tick = static_cast<int>(now.ticks.size());
        int last = static_cast<int>(plain_[static_cast<size_t>(now.number - 1)].ticks.size());
        bool edge = tick == 1 || tick == last;
        if (pendingJump_) return;
        if (jumps < MAX_JUMPS && random_.chance(tick == last ? 0.6 : edge ? 0.3 : 0.02)) {
            const SDL_Keycode choices[] = {SDLK_PAGEDOWN, SDLK_PAGEDOWN, SDLK_PAGEUP, SDLK_HOME};
            pressNow(choices[random_.below(4)]);
            lastTickJumps += tick == last;
        } else if (random_.chance(0.03)) {
            pressNow(random_.chance(0.5) ? SDLK_DOWN : SDLK_UP);
        } else if (random_.chance(edge ? 0.2 : 0.02)) {
            pressNow(pauseKey());
            state_ = State::PauseAsked;
            stepsLeft_ = random_.below(4);
        }
    }

    void polled() {
        switch (state_) {
            case State::Running: return;
            case State::Jumping:
                if (Clock::now() - jumpAskedAt_ > JUMP_LIMIT) {
                    ADD_FAILURE() << "a jump asked for while paused was not taken:" << log;
                    throw CloseRequested{};
                }
                return;
            case State::PauseAsked:
                // The tick the key came in may still end: nothing after it.
                if (keysTakenIn()) beStill(1);
                return;
            case State::StepAsked:
                if (keysTakenIn()) state_ = State::Stepping;
                [[fallthrough]];
            case State::Stepping:
                if (ticksInStep_ > 0 || watcher_.played.size() > startsAtStep_) {
                    if (ticksInStep_ > 1) ADD_FAILURE() << "a step ran " << ticksInStep_ << " ticks:" << log;
                    beStill(0);
                }
                return;
            case State::Still: break;
        }
        if (watcher_.timeReadings > readingsAtStill_) {
            if (!firstReading_) firstReading_ = hundredths(watcher_.lastTime);
            if (hundredths(watcher_.lastTime) != *firstReading_)
                ADD_FAILURE() << "the clock moved while paused, from " << *firstReading_ << " to "
                              << hundredths(watcher_.lastTime) << ":" << log;
        }
        if (Clock::now() - stillSince_ < STILL_WHILE_PAUSED) return;
        if (stepsLeft_-- <= 0) {
            pressNow(pauseKey());
            state_ = State::Running;
        } else if (jumps < MAX_JUMPS && random_.chance(0.3)) {
            pressNow(random_.chance(0.5) ? SDLK_PAGEDOWN : SDLK_HOME);
            state_ = State::Jumping;
            ticksInStep_ = 0;
            jumpAskedAt_ = Clock::now();
            ++pausedJumps;
        } else {
            pressNow(SDLK_RIGHT);
            state_ = State::StepAsked;
            ticksInStep_ = 0;
            startsAtStep_ = watcher_.played.size();
            ++steps;
        }
    }

    void jumped(ReplayJump jump) {
        if (jump == ReplayJump::None) return;
        EXPECT_TRUE(pendingJump_) << "a jump no one asked for:" << log;
        EXPECT_EQ(watcher_.played.size(), jumpIn_) << "a jump taken in another game than it was asked in:" << log;
        pendingJump_ = false;
        if (state_ != State::Jumping) return;
        if (ticksInStep_ > 1) ADD_FAILURE() << "a jump while paused ran " << ticksInStep_ << " ticks:" << log;
        beStill(0);  // the game it names starts paused
    }

    Random random_;
    Watcher& watcher_;
    const std::vector<Replay>& plain_;
    State state_ = State::Running;
    int ticksInStep_ = 0;
    int pauseKeys_ = 0;
    int stepsLeft_ = 0;
    int ticksAllowed_ = 0;
    size_t startsAtStep_ = 0;
    Clock::time_point stillSince_, jumpAskedAt_;
    uint64_t readingsAtStill_ = 0;         // the clock's readings before the stillness
    std::optional<int64_t> firstReading_;  // what it read first in it
    bool pendingJump_ = false;
    size_t jumpIn_ = 0;
};

// The game a start leads to, by how it ended; 0: the replay is over.
int following(const Played& p, int count) {
    switch (p.jump) {
        case ReplayJump::Previous: return std::max(p.number - 1, 1);
        case ReplayJump::Restart: return p.number;
        default: return p.number == count ? 0 : p.number + 1;
    }
}

uint64_t fromEnvironment(const char* name, uint64_t otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : otherwise;
}

TEST(SdlReplay, RandomKeysLeaveEveryGameAsThePlainReplayHasIt) {
    std::vector<RecordedGame> games = loadRecording(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec");
    ASSERT_EQ(games.size(), 2u);
    std::vector<Replay> plain = plainReplays(games);
    // The plain replay ends each game where --verify does.
    size_t judged = 0;
    judgeGames(games, [&](const Game& game, const GameVerdict&) {
        ASSERT_LT(judged, plain.size());
        const TickState& end = plain[judged].end;
        EXPECT_EQ(end.state.score, game.state.score) << "game " << judged + 1;
        EXPECT_EQ(end.state.totalLines, game.state.totalLines) << "game " << judged + 1;
        EXPECT_EQ(end.state.level, game.state.level) << "game " << judged + 1;
        EXPECT_EQ(end.board.cells, game.board.cells) << "game " << judged + 1;
        ++judged;
    });
    EXPECT_EQ(judged, plain.size());

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    uint64_t count = fromEnvironment("TUMBRILL_REPLAY_CASES", USUAL_CASES);
    uint64_t first = fromEnvironment("TUMBRILL_REPLAY_SEED", USUAL_SEED);
    int steps = 0, lastTickJumps = 0, pausedJumps = 0, jumps = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        WatchedReplay replay(games);
        Watcher& watcher = replay.watcher;
        Game& game = replay.game;
        Player player(seed, watcher, plain);
        auto start = Clock::now();
        std::function<void()> poll = watcher.onPoll;
        watcher.onPoll = [&] {
            if (Clock::now() - start > CASE_LIMIT) {
                ADD_FAILURE() << "the replay took longer than its limit:" << player.log;
                throw CloseRequested{};
            }
            poll();
        };
        try {
            runDemo(game);
            ADD_FAILURE() << "the replay's end did not end the program";
        } catch (const CloseRequested&) {}
        watcher.leave();
        steps += player.steps;
        lastTickJumps += player.lastTickJumps;
        pausedJumps += player.pausedJumps;
        jumps += player.jumps;
        const std::vector<Played>& played = watcher.played;
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(played.front().number, 1);
        for (size_t i = 0; i < played.size(); ++i) {
            const Played& p = played[i];
            const Replay& plainGame = plain[static_cast<size_t>(p.number - 1)];
            const std::vector<TickState>& whole = plainGame.ticks;
            int next = following(p, static_cast<int>(games.size()));
            EXPECT_EQ(i + 1 < played.size() ? played[i + 1].number : 0, next)
                << "start " << i + 1 << " (game " << p.number << ") led elsewhere:" << player.log;
            if (p.jump == ReplayJump::None) {
                EXPECT_EQ(p.ticks.size(), whole.size()) << "game " << p.number << " played through:" << player.log;
                EXPECT_TRUE(p.end == plainGame.end) << "game " << p.number << " ends elsewhere:" << player.log;
            }
            ASSERT_LE(p.ticks.size(), whole.size()) << "game " << p.number << ":" << player.log;
            for (size_t t = 0; t < p.ticks.size(); ++t)
                ASSERT_TRUE(p.ticks[t] == whole[t]) << "game " << p.number << " (start " << i + 1 << "), tick " << t + 1
                                                    << " is not the plain replay's:" << player.log;
        }
    }
    std::printf("%d sequences: %d steps, %d jumps (%d at a game's last tick, %d while paused)\n",
                static_cast<int>(count), steps, jumps, lastTickJumps, pausedJumps);
    if (first == USUAL_SEED && count >= USUAL_CASES) {
        EXPECT_GT(steps, 0);
        EXPECT_GT(lastTickJumps, 0);
        EXPECT_GT(pausedJumps, 0);
    }
}

// Escape leaves a replay for the title, paused or not, as any key of the
// game's does while it plays; the games after it are not played.
TEST(SdlReplay, EscapeOrAnotherKeyLeavesTheReplay) {
    std::vector<RecordedGame> games = loadRecording(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        SDL_Keycode key;
        bool paused;  // the replay is paused first
    };
    for (Case c : {Case{SDLK_ESCAPE, false}, Case{SDLK_a, false}, Case{SDLK_ESCAPE, true}}) {
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + (c.paused ? ", paused" : ""));
        WatchedReplay replay(games);
        Watcher& watcher = replay.watcher;
        Game& game = replay.game;
        std::optional<Clock::time_point> pausedAt;
        bool pressed = false;
        auto start = Clock::now();
        watcher.onTick = [&] {
            if (watcher.played.back().ticks.size() != 5 || pausedAt || pressed) return;
            if (c.paused) {
                press(SDLK_SPACE);
                pausedAt = Clock::now();
            } else {
                press(c.key);
                pressed = true;
            }
        };
        watcher.onPoll = [&] {
            if (pausedAt && !pressed && Clock::now() - *pausedAt > 300ms) {
                press(c.key);
                pressed = true;
            }
            if (Clock::now() - start < 10s) return;
            ADD_FAILURE() << "the replay went on after the key";
            throw CloseRequested{};
        };
        EXPECT_NO_THROW(runDemo(game)) << "the replay was not left";
        ASSERT_EQ(watcher.played.size(), 1u);
        EXPECT_LT(watcher.played.front().ticks.size(), 10u);
    }
}

// Alt+Enter and F12 act on the window and leave the replay playing to its
// end, whichever key of Alt+Enter goes up first: going fullscreen or taking
// a screenshot of a replay ended it.
TEST(SdlReplay, FullscreenAndScreenshotsLeaveTheReplayPlaying) {
    std::vector<RecordedGame> games = loadRecording(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec");
    std::vector<Replay> plain = plainReplays(games);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::ScratchFolder scratch;
    SdlOptions options;
    options.screenshotFolder = scratch.path().string();
    WatchedReplay replay(games, options);
    Watcher& watcher = replay.watcher;
    Game& game = replay.game;
    // In the first game, at its 5th and its 60th tick: Alt held a while
    // before Enter, then let go (Alt first, then Enter first), then F12,
    // each key held long enough for the game to look at the port.
    struct Step {
        std::chrono::milliseconds at;
        Uint32 type;
        SDL_Keycode sym;
        Uint16 mod;
    };
    const std::vector<Step> steps[] = {
        {{0ms, SDL_KEYDOWN, SDLK_LALT, KMOD_LALT},
         {100ms, SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT},
         {200ms, SDL_KEYUP, SDLK_LALT, KMOD_NONE},
         {300ms, SDL_KEYUP, SDLK_RETURN, KMOD_NONE},
         {400ms, SDL_KEYDOWN, SDLK_F12, KMOD_NONE},
         {500ms, SDL_KEYUP, SDLK_F12, KMOD_NONE}},
        {{0ms, SDL_KEYDOWN, SDLK_LALT, KMOD_LALT},
         {100ms, SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT},
         {200ms, SDL_KEYUP, SDLK_RETURN, KMOD_LALT},
         {300ms, SDL_KEYUP, SDLK_LALT, KMOD_NONE},
         {400ms, SDL_KEYDOWN, SDLK_F12, KMOD_NONE},
         {500ms, SDL_KEYUP, SDLK_F12, KMOD_NONE}},
    };
    std::optional<Clock::time_point> from;
    size_t next = 0;
    size_t plan = 0;
    watcher.onTick = [&] {
        if (watcher.played.size() != 1) return;
        size_t tick = watcher.played.back().ticks.size();
        if (tick == 2)
            for (int i = 0; i < 2; ++i) press(SDLK_UP);  // 4x
        if (tick != 5 && tick != 60) return;
        plan = tick == 5 ? 0 : 1;
        from = Clock::now();
        next = 0;
    };
    auto start = Clock::now();
    watcher.onPoll = [&] {
        const std::vector<Step>& now = steps[plan];
        while (from && next < now.size() && Clock::now() - *from >= now[next].at) {
            pushKey(now[next].type, now[next].sym, now[next].mod);
            ++next;
        }
        if (Clock::now() - start < CASE_LIMIT) return;
        ADD_FAILURE() << "the replay took longer than its limit";
        throw CloseRequested{};
    };
    EXPECT_THROW(runDemo(game), CloseRequested) << "the replay did not play to its end";
    watcher.leave();
    ASSERT_EQ(watcher.played.size(), 2u);
    for (const Played& p : watcher.played)
        EXPECT_EQ(p.ticks.size(), plain[static_cast<size_t>(p.number - 1)].ticks.size()) << "game " << p.number;
    EXPECT_TRUE(std::filesystem::exists(scratch / "tumbrill-0001.png"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "tumbrill-0002.png"));
}

// The replay paused while the game waits for its music: the voice and the
// clock stand still, and the key that resumes must still come in.
TEST(SdlReplay, APauseWhileTheMusicPlaysStillTakesTheKeyThatEndsIt) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    watchCloseSignals();
    auto window = makeSdlPlatform(SdlOptions{});
    window->enterGraphicsMode();
    window->replayStarts(1, 1);
    ASSERT_TRUE(window->queueNote(Note{true, 3000, 440}));  // five seconds
    std::atomic<bool> done = false;
    auto start = Clock::now();
    {
        test::SdlThread keys("keys", [&] {
            std::this_thread::sleep_for(200ms);
            press(SDLK_SPACE);
            std::this_thread::sleep_for(500ms);
            press(SDLK_SPACE);
            while (!done && Clock::now() - start < 10s) std::this_thread::sleep_for(10ms);
            if (!done) kill(getpid(), SIGTERM);  // the wait took no keys: end it
        });
        try {
            while (Clock::now() - start < 1500ms) window->waitForVoice();
        } catch (const CloseRequested&) {
            ADD_FAILURE() << "the waiting game took no keys while paused";
        }
        done = true;
    }
    EXPECT_GT(window->voiceProgress().ticksLeft, 0u) << "the voice stood still while paused";
}

}  // namespace
}  // namespace tumbrill
