// SPDX-License-Identifier: MIT
// Gamepads through the real SDL back end on SDL's dummy video driver,
// driven by a virtual controller: the port bytes and key-buffer entries of
// each button, the stick and its dead zone, controllers coming and going,
// and a whole game played from the controller alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/sdl/sdl_platform.h"
#include "cli/run.h"
#include "engine/game.h"
#include "files/line_file.h"
#include "support/key_strokes.h"
#include "support/sdl_keys.h"
#include "support/sdl_thread.h"
#include "support/sdl_window.h"
#include "support/test_support.h"
#include "support/trace_reader.h"

namespace tumbrill {
namespace {

using test::takeAll;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::unique_ptr<BackEnd> openPlatform(SdlOptions options = {}) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    options.mute = true;
    auto platform = makeSdlPlatform(options);
    platform->enterGraphicsMode();
    return platform;
}

// A controller that SDL takes for a real one, with every button and axis.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Tumbrill test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() { unplug(); }
    bool ready() const { return joystick_ != nullptr; }
    // Whether the game has taken it in: what it does before that is lost.
    bool opened() const { return joystick_ && SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joystick_)); }

    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    // Whether the game's side has taken in the button's state: SDL sends a
    // pad's changes in the order of its buttons, not in the order made.
    bool seen(SDL_GameControllerButton b, bool down) const {
        SDL_GameController* c = SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joystick_));
        return c && (SDL_GameControllerGetButton(c, b) != 0) == down;
    }
    void axis(SDL_GameControllerAxis a, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, a, value); }
    void unplug() {
        if (!joystick_) return;
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

bool until(const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end)
        if (done()) return true;
    return false;
}

bool portReaches(BackEnd& platform, uint8_t code) {
    return until([&] { return platform.readPort() == code; });
}

// Polls until the platform has opened the pad.
bool plugIn(BackEnd& platform, const VirtualPad& pad) {
    if (!pad.ready()) return false;
    return until([&] {
        platform.readPort();
        return pad.opened();
    });
}

struct ButtonCase {
    const char* what;
    Controls controls;
    SDL_GameControllerButton button;
    int makeCode;                  // on the port while it is down
    std::vector<KeyStroke> typed;  // in the key buffer
};

const ButtonCase BUTTONS[] = {
    {"D-pad left in play", Controls::Play, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 75, {{0, 75}}},
    {"D-pad right in the menu", Controls::Menu, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 77, {{0, 77}}},
    {"D-pad up in the menu", Controls::Menu, SDL_CONTROLLER_BUTTON_DPAD_UP, 72, {{0, 72}}},
    {"A rotates in play and answers Y", Controls::Play, SDL_CONTROLLER_BUTTON_A, 72, {{'y', 21}, {0, 72}}},
    {"B drops in play and answers N", Controls::Play, SDL_CONTROLLER_BUTTON_B, 80, {{'n', 49}, {0, 80}}},
    {"Start pauses", Controls::Play, SDL_CONTROLLER_BUTTON_START, 25, {{'p', 25}}},
    {"Back asks to quit", Controls::Play, SDL_CONTROLLER_BUTTON_BACK, 16, {{'q', 16}}},
    {"A selects in the menu", Controls::Menu, SDL_CONTROLLER_BUTTON_A, 28, {{13, 28}}},
    {"A answers Play Again with Y", Controls::YesNo, SDL_CONTROLLER_BUTTON_A, 21, {{'y', 21}}},
    {"B answers Play Again with N", Controls::YesNo, SDL_CONTROLLER_BUTTON_B, 49, {{'n', 49}}},
    {"Start enters a name", Controls::NameEntry, SDL_CONTROLLER_BUTTON_START, 28, {{13, 28}}},
    {"A enters a name", Controls::NameEntry, SDL_CONTROLLER_BUTTON_A, 28, {{13, 28}}},
    {"any button stops the demo", Controls::Demo, SDL_CONTROLLER_BUTTON_X, 57, {{' ', 57}}},
    {"any button leaves the high scores", Controls::AnyKey, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 57, {{' ', 57}}},
};

TEST(SdlGamepad, EachButtonGivesTheKeyOfItsCommand) {
    auto platform = openPlatform();
    VirtualPad pad;
    ASSERT_TRUE(plugIn(*platform, pad)) << SDL_GetError();
    for (const ButtonCase& c : BUTTONS) {
        SCOPED_TRACE(c.what);
        platform->useControls(c.controls);
        takeAll(*platform);
        pad.button(c.button, true);
        ASSERT_TRUE(portReaches(*platform, static_cast<uint8_t>(c.makeCode)));
        std::vector<KeyStroke> typed = takeAll(*platform);
        ASSERT_EQ(typed.size(), c.typed.size());
        for (size_t i = 0; i < typed.size(); ++i) {
            EXPECT_EQ(typed[i].character, c.typed[i].character);
            EXPECT_EQ(typed[i].scanCode, c.typed[i].scanCode);
        }
        pad.button(c.button, false);
        ASSERT_TRUE(portReaches(*platform, static_cast<uint8_t>(c.makeCode + 128)));
    }
    // A button without a command where it is pressed gives nothing.
    platform->useControls(Controls::Menu);
    pad.button(SDL_CONTROLLER_BUTTON_X, true);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    ASSERT_TRUE(portReaches(*platform, 80));
    ASSERT_EQ(takeAll(*platform).size(), 1u);
}

TEST(SdlGamepad, TheStickIsTheDpadPastItsDeadZone) {
    auto platform = openPlatform();
    VirtualPad pad;
    ASSERT_TRUE(plugIn(*platform, pad)) << SDL_GetError();
    platform->useControls(Controls::Play);
    struct {
        int16_t x, y;
        int port;  // what the port shows afterwards
    } moves[] = {
        {-32768, 0, 75},     // left
        {-32768, 9000, 75},  // still mostly left
        {0, 32767, 80},      // down: left comes up, down goes down
        {0, 0, 208},         // let go
        {3000, -5000, 208},  // drift inside the dead zone: nothing
        {32767, 2000, 77},   // right
        {6000, 0, 205},      // back into the dead zone: released
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.x << ", " << m.y);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, m.x);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, m.y);
        ASSERT_TRUE(portReaches(*platform, static_cast<uint8_t>(m.port)));
        // The port stays there: nothing else is on its way.
        auto settle = Clock::now() + 100ms;
        while (Clock::now() < settle) ASSERT_EQ(platform->readPort(), m.port);
    }
}

TEST(SdlGamepad, AControllerUnpluggedWithAButtonDownLetsItGo) {
    SdlOptions options;
    options.pauseOnFocusLoss = false;
    auto platform = openPlatform(options);
    platform->useControls(Controls::Play);
    {
        VirtualPad pad;
        ASSERT_TRUE(plugIn(*platform, pad)) << SDL_GetError();
        pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
        ASSERT_TRUE(portReaches(*platform, 75));
    }
    ASSERT_TRUE(portReaches(*platform, 203));
    // Another one plugged in later works as the first did.
    VirtualPad second;
    ASSERT_TRUE(plugIn(*platform, second)) << SDL_GetError();
    second.button(SDL_CONTROLLER_BUTTON_B, true);
    ASSERT_TRUE(portReaches(*platform, 80));
}

// While recorded games play, Start pauses and resumes the replay, up and
// down on the D-pad (or the stick) make it faster and slower, and Back
// stops it, none of them reaching the port or the key buffer; any other
// button is the game's and stops the replay, as any key does.
TEST(SdlGamepad, ButtonsAreTheReplaysControlsWhileRecordedGamesPlay) {
    auto platform = openPlatform();
    VirtualPad pad;
    ASSERT_TRUE(plugIn(*platform, pad)) << SDL_GetError();
    SDL_Window* window = test::theWindow();
    ASSERT_NE(window, nullptr);
    platform->useControls(Controls::Demo);
    platform->replayStarts(1, 2);
    struct {
        const char* what;
        std::function<void(bool)> press;
        const char* statusEnd;
    } cases[] = {
        {"Start pauses", [&](bool down) { pad.button(SDL_CONTROLLER_BUTTON_START, down); }, ", 1x, paused"},
        {"Start goes on", [&](bool down) { pad.button(SDL_CONTROLLER_BUTTON_START, down); }, ", 1x"},
        {"up: faster", [&](bool down) { pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, down); }, ", 2x"},
        {"the stick up: faster", [&](bool down) { pad.axis(SDL_CONTROLLER_AXIS_LEFTY, down ? -32768 : 0); }, ", 4x"},
        {"down: slower", [&](bool down) { pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, down); }, ", 2x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.press(true);
        ASSERT_TRUE(until([&] {
            platform->readPort();
            return std::string(SDL_GetWindowTitle(window)).ends_with(c.statusEnd);
        })) << SDL_GetWindowTitle(window);
        c.press(false);
        auto settle = Clock::now() + 100ms;
        while (Clock::now() < settle) ASSERT_EQ(platform->readPort(), 0) << "a replay's control reached the port";
        EXPECT_TRUE(takeAll(*platform).empty()) << "a replay's control reached the key buffer";
    }
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    ASSERT_TRUE(until([&] {
        platform->readPort();
        return platform->takeReplayJump() == ReplayJump::Stop;
    })) << "Back did not stop the replay";
    pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
    EXPECT_EQ(platform->readPort(), 0);
    pad.button(SDL_CONTROLLER_BUTTON_X, true);
    ASSERT_TRUE(portReaches(*platform, 57)) << "another button is not the game's space bar";
}

// A pad in use that goes away pauses the game until the player is back at a
// key or button; that key is not the game's.
TEST(SdlGamepad, LosingAPadInUsePausesUntilAKeyComes) {
    auto platform = openPlatform();
    platform->useControls(Controls::Play);
    auto time = [&] {
        TimeOfDay t = platform->timeOfDay();
        return ((t.hours * 60 + t.minutes) * 60 + t.seconds) + t.hundredths / 100.0;
    };
    {
        VirtualPad pad;
        ASSERT_TRUE(plugIn(*platform, pad)) << SDL_GetError();
        pad.button(SDL_CONTROLLER_BUTTON_B, true);
        ASSERT_TRUE(portReaches(*platform, 80));
        pad.button(SDL_CONTROLLER_BUTTON_B, false);
        ASSERT_TRUE(portReaches(*platform, 208));
    }
    double before = time();
    auto start = Clock::now();
    std::thread player([] {
        std::this_thread::sleep_for(1200ms);
        test::pushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    });
    while (Clock::now() - start < 1300ms) time();
    player.join();
    double gameSeconds = time() - before;
    double realSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(gameSeconds, realSeconds - 0.8) << gameSeconds << " of " << realSeconds;
    EXPECT_EQ(platform->readPort(), 208) << "the key that ended the pause reached the game";
}

// Events of a whole session, read from the trace as the game writes it.
class LiveTrace {
public:
    explicit LiveTrace(std::string path) : path_(std::move(path)) {}
    std::vector<test::TraceEvent> events() const {
        std::string text = test::readFile(path_);
        return test::parseTrace(text.substr(0, text.rfind('\n') + 1));
    }
    // Waits for an event after the first `from` ones; returns its position.
    size_t waitFor(size_t from, const std::function<bool(const test::TraceEvent&)>& match) const {
        size_t found = 0;
        bool seen = until(
            [&] {
                auto all = events();
                for (size_t i = from; i < all.size(); ++i)
                    if (match(all[i])) {
                        found = i + 1;
                        return true;
                    }
                std::this_thread::sleep_for(5ms);
                return false;
            },
            30s);
        EXPECT_TRUE(seen) << "the game never got that far after event " << from << ":\n" << test::readFile(path_);
        return seen ? found : events().size();
    }

private:
    std::string path_;
};

auto screen(const char* name) {
    return [name](const test::TraceEvent& e) { return e.event == "screen" && e.name == name; };
}
auto tickWithKey(int key) {
    return [key](const test::TraceEvent& e) { return e.event == "tick" && e["key"] == key; };
}

// The menu, a game with every move, the pause, the quit prompt answered
// N and then Y, and Exit: the controller alone, through the real back end.
TEST(SdlGamepad, AWholeGameFromTheControllerAlone) {
    test::ScratchFolder folder;
    auto platform = openPlatform();
    VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    std::string tracePath = (folder / "trace.jsonl").string();
    LineFile traceFile(tracePath, TRACE_FILE, platform->outputs);
    Game game(*platform);
    game.trace = &traceFile;
    int status = -1;
    std::atomic<bool> finished = false;
    test::SdlThread player("game", [&] {
        status = playProgram(game);
        finished = true;
    });
    LiveTrace trace(tracePath);

    // Holds a button until the game shows that it acted on it.
    auto hold = [&](SDL_GameControllerButton b, size_t from, auto match) {
        if (HasFailure()) return from;
        pad.button(b, true);
        size_t at = trace.waitFor(from, match);
        pad.button(b, false);
        EXPECT_TRUE(until([&] { return pad.seen(b, false); }));
        return at;
    };
    // Presses and lets go: for answers, which the game acts on only once
    // the button is up again.
    auto tap = [&](SDL_GameControllerButton b, size_t from, auto match) {
        if (HasFailure()) return from;
        pad.button(b, true);
        EXPECT_TRUE(until([&] { return pad.seen(b, true); }));
        pad.button(b, false);
        EXPECT_TRUE(until([&] { return pad.seen(b, false); }));
        return trace.waitFor(from, match);
    };
    size_t at = trace.waitFor(0, screen("menu"));
    EXPECT_TRUE(until([&] { return pad.opened(); }));
    if (HasFailure()) return player.join();
    at = hold(SDL_CONTROLLER_BUTTON_A, at, screen("game"));
    at = hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, at, tickWithKey(75));
    at = hold(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, at, tickWithKey(77));
    at = hold(SDL_CONTROLLER_BUTTON_A, at, tickWithKey(72));
    at = hold(SDL_CONTROLLER_BUTTON_B, at, tickWithKey(80));
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    at = trace.waitFor(at, tickWithKey(75));
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    at = trace.waitFor(at, tickWithKey(75 + 128));

    // Start pauses; Start again ends the pause, and play goes on once it is up.
    at = hold(SDL_CONTROLLER_BUTTON_START, at, tickWithKey(25));
    at = tap(SDL_CONTROLLER_BUTTON_START, at, tickWithKey(25 + 128));
    // Back asks; B answers N and play goes on; A answers Y and the game ends.
    at = hold(SDL_CONTROLLER_BUTTON_BACK, at, tickWithKey(16));
    at = tap(SDL_CONTROLLER_BUTTON_B, at, tickWithKey(80 + 128));
    at = hold(SDL_CONTROLLER_BUTTON_BACK, at, tickWithKey(16));
    at = tap(SDL_CONTROLLER_BUTTON_A, at, screen("menu"));

    // Held down, the selection goes down to Exit, waiting 0.1 s at each
    // of the three moves.
    auto movesOfTheSelection = [&] {
        std::string text = test::readFile(tracePath);
        size_t moves = 0;
        for (size_t p = text.rfind("\"menu\""); (p = text.find("\"seconds\": 0.1,", p + 1)) != std::string::npos;)
            ++moves;
        return moves;
    };
    if (!HasFailure()) {
        pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
        EXPECT_TRUE(until([&] { return movesOfTheSelection() == 3; }, 30s));
        pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
        EXPECT_TRUE(until([&] { return pad.seen(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false); }));
    }
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    if (!until([&] { return finished.load(); }, 20s)) {
        ADD_FAILURE() << "Exit was not chosen";
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    player.join();
    traceFile.close();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "hiscore.hi"));

    auto events = trace.events();
    int gamesStarted = 0;
    for (const auto& e : events) gamesStarted += e.event == "screen" && e.name == "game";
    EXPECT_EQ(gamesStarted, 1);
}

}  // namespace
}  // namespace tumbrill
