// SPDX-License-Identifier: MIT
// The pause when the window loses the focus, through the real SDL back end
// on SDL's dummy drivers: the window events are pushed into SDL's queue,
// and another thread gives the focus back while the game's poll waits.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backends/sdl/sdl_platform.h"
#include "support/sdl_keys.h"
#include "support/sdl_window.h"

namespace tumbrill {
namespace {

using Clock = std::chrono::steady_clock;
using test::pushKey;
using namespace std::chrono_literals;

constexpr double CLOCK_STEP = 65536.0 / 1193180.0;

std::unique_ptr<BackEnd> openPlatform(bool pauseOnFocusLoss = true, bool mute = false) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlOptions options;
    options.pauseOnFocusLoss = pauseOnFocusLoss;
    options.mute = mute;
    auto platform = makeSdlPlatform(options);
    platform->enterGraphicsMode();
    return platform;
}

void push(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_WINDOWEVENT) event.window.event = windowEvent;
    SDL_PushEvent(&event);
}

double seconds(const TimeOfDay& t) { return ((t.hours * 60 + t.minutes) * 60 + t.seconds) + t.hundredths / 100.0; }

// The game's time of day across a span in which the window is without the
// focus for `away`, given back by another thread (which first does
// `whileAway`, if anything).
struct Away {
    double gameSeconds;  // how far the game's clock went
    double realSeconds;
};

Away awayFor(BackEnd& platform, std::chrono::milliseconds away, Uint8 how = SDL_WINDOWEVENT_FOCUS_LOST,
             const std::function<void()>& whileAway = {}) {
    // The real time is taken first, so that a stall of this loaded process
    // between the two readings counts in both spans.
    auto start = Clock::now();
    double before = seconds(platform.timeOfDay());
    push(SDL_WINDOWEVENT, how);
    std::thread back([away, &whileAway] {
        std::this_thread::sleep_for(away);
        if (whileAway) whileAway();
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    // Polls as a waiting game does, until the focus is back and a little more.
    while (Clock::now() - start < away + 100ms) platform.timeOfDay();
    back.join();
    double after = seconds(platform.timeOfDay());
    return {after - before, std::chrono::duration<double>(Clock::now() - start).count()};
}

TEST(SdlFocus, WithoutTheFocusTheClockAndTheVoiceStandStill) {
    // The voice on the sound card (SDL's dummy one), and silently on the clock.
    for (Uint8 how : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
        bool mute = how == SDL_WINDOWEVENT_MINIMIZED;
        SCOPED_TRACE(how == SDL_WINDOWEVENT_FOCUS_LOST ? "another window took the focus" : "minimised, muted");
        auto platform = openPlatform(true, mute);
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
        platform->timeOfDay();
        ASSERT_TRUE(platform->queueNote({true, 400, 440}));  // 0.69 s of sound
        uint32_t ticksBefore = platform->voiceProgress().ticksLeft;
        Away a = awayFor(*platform, 1500ms, how);
        EXPECT_GE(a.realSeconds, 1.5);
        // The clock went on only for the moments around the pause, on a
        // loaded machine a few steps at most; 1.5 s is 27 steps.
        EXPECT_LT(a.gameSeconds, a.realSeconds - 1.0) << a.gameSeconds << " of " << a.realSeconds;
        uint32_t ticksAfter = platform->voiceProgress().ticksLeft;
        EXPECT_GT(ticksAfter, 0u) << "the note played on through the pause";
        EXPECT_LE(ticksAfter, ticksBefore);
    }
}

// A replay paused before the focus went stays paused when it comes back,
// and so does its voice, on the card and silently alike, until the replay
// goes on.
TEST(SdlFocus, APausedReplaysVoiceStandsStillAfterTheFocusComesBack) {
    for (bool mute : {false, true}) {
        SCOPED_TRACE(mute ? "muted" : "on the card");
        auto platform = openPlatform(true, mute);
        push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
        platform->timeOfDay();
        platform->replayStarts(1, 1);
        ASSERT_TRUE(platform->queueNote({true, 400, 440}));  // 0.69 s of sound
        auto pollFor = [&](std::chrono::milliseconds span) {
            auto until = Clock::now() + span;
            while (Clock::now() < until) platform->timeOfDay();
        };
        pushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
        pushKey(SDL_KEYUP, SDL_SCANCODE_SPACE);
        pollFor(100ms);
        uint32_t paused = platform->voiceProgress().ticksLeft;
        ASSERT_GT(paused, 0u);
        awayFor(*platform, 300ms);
        pollFor(900ms);
        EXPECT_EQ(platform->voiceProgress().ticksLeft, paused) << "the voice played on in the paused replay";
        pushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
        pushKey(SDL_KEYUP, SDL_SCANCODE_SPACE);
        pollFor(1500ms);
        EXPECT_EQ(platform->voiceProgress().ticksLeft, 0u) << "the voice did not go on with the replay";
    }
}

// A replay playing when the focus went says "paused" in its status, the
// line under the picture and the title alike (which then says it once),
// and goes back to its own status with the focus.
TEST(SdlFocus, AReplayAwayFromTheFocusSaysPausedInItsStatus) {
    auto platform = openPlatform();
    push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    platform->timeOfDay();
    platform->replayStarts(1, 2);
    platform->timeOfDay();
    SDL_Window* window = test::theWindow();
    ASSERT_NE(window, nullptr);
    std::string away;
    awayFor(*platform, 300ms, SDL_WINDOWEVENT_FOCUS_LOST, [&] { away = SDL_GetWindowTitle(window); });
    EXPECT_EQ(away, "Tumbrill - game 1 of 2, 0:00, 1x, paused");
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), "Tumbrill - game 1 of 2, 0:00, 1x");
}

TEST(SdlFocus, AWindowThatNeverHadTheFocusOrMayNotPauseRunsOn) {
    struct {
        const char* what;
        bool pauseOnFocusLoss;
        bool hadFocus;
    } cases[] = {{"never had the focus", true, false}, {"pause_on_focus_loss = false", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto platform = openPlatform(c.pauseOnFocusLoss);
        if (c.hadFocus) push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
        platform->timeOfDay();
        Away a = awayFor(*platform, 600ms);
        EXPECT_GT(a.gameSeconds, a.realSeconds - 3 * CLOCK_STEP) << a.gameSeconds << " of " << a.realSeconds;
    }
}

TEST(SdlFocus, KeysHeldWhenTheFocusWentAreUpWhenItComesBack) {
    auto platform = openPlatform();
    push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    auto until = Clock::now() + 5s;
    while (platform->readPort() != 75 && Clock::now() < until) {}
    ASSERT_EQ(platform->readPort(), 75);
    awayFor(*platform, 300ms);
    EXPECT_EQ(platform->readPort(), 75 + 128);
}

TEST(SdlFocus, TheWindowClosesWhilePaused) {
    auto platform = openPlatform();
    push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    platform->timeOfDay();
    push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    std::thread closer([] {
        std::this_thread::sleep_for(300ms);
        push(SDL_QUIT);
    });
    auto until = Clock::now() + 10s;
    EXPECT_THROW(while (Clock::now() < until) platform->timeOfDay(), CloseRequested);
    closer.join();
}

}  // namespace
}  // namespace tumbrill
