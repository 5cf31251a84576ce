// SPDX-License-Identifier: MIT
// The options screen (F1) in the running window, through the real SDL back
// end on SDL's dummy video driver (and its disk sound driver, whose file
// holds the samples played): each choice saved holds at once, in the voice,
// the painter, the keys, the pause and the game; leaving with Escape leaves
// everything as it was.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/sdl_platform.h"
#include "backends/sdl/sdl_sound.h"
#include "support/sdl_keys.h"
#include "support/sdl_window.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using Clock = std::chrono::steady_clock;
using test::pushKey;
using namespace std::chrono_literals;
using test::theWindow;

constexpr uint8_t SCAN_LEFT = 75;
constexpr uint8_t SCAN_A = 30;

void pushWindowEvent(Uint8 windowEvent) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// The back end's polls as a busy game makes them, for `span`.
void pollFor(BackEnd& platform, std::chrono::milliseconds span) {
    auto until = Clock::now() + span;
    while (Clock::now() < until) platform.timeOfDay();
}

// The grey level of the window's pixel (x, y).
int greyAt(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(theWindow());
    if (!surface || surface->format->BytesPerPixel != 4) return -1;
    uint32_t pixel = static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    uint8_t r, g, b;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return r;
}

// A white picture in the window, as the game would have drawn it.
void showWhite(BackEnd& platform) {
    platform.video.pixels.fill(15);
    platform.video.palette[15] = {63, 63, 63};
    ++platform.video.paletteVersion;
    ++platform.video.writes;
    pollFor(platform, 200ms);
}

// The file the disk sound driver writes, and its samples' peak.
std::filesystem::path soundFile() { return std::getenv("SDL_DISKAUDIOFILE"); }

int peakOfANote(BackEnd& platform) {
    std::filesystem::resize_file(soundFile(), 0);
    EXPECT_TRUE(platform.queueNote({true, 60, 440}));
    auto until = Clock::now() + 10s;
    while (platform.voiceProgress().ticksLeft > 0 && Clock::now() < until) platform.waitForVoice();
    std::string samples = test::readFile(soundFile());
    int peak = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        auto sample =
            static_cast<int16_t>(static_cast<uint8_t>(samples[i]) | static_cast<uint8_t>(samples[i + 1]) << 8);
        peak = std::max(peak, std::abs(int{sample}));
    }
    return peak;
}

struct Step {
    SDL_Scancode key;
    int times = 1;
};

// A window with a settings file to save into (`saved` counts the saves),
// and the game's own choices as told.
struct Window {
    std::unique_ptr<BackEnd> platform;
    int saved = 0;
    std::optional<GameChoices> game;
};

Window openWindow(SdlOptions options = {}) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    options.width = 640;
    options.height = 480;
    for (size_t i = 0; i < OPTION_COMMANDS.size(); ++i)
        if (options.playKeys[i].empty()) options.playKeys[i] = defaultKeyName(OPTION_COMMANDS[i]);
    Window window;
    int* saved = &window.saved;
    options.saveOptions = [saved](const OptionChoices&, const OptionChoices&) {
        ++*saved;
        return std::string();
    };
    window.platform = makeSdlPlatform(options);
    window.platform->enterGraphicsMode();
    return window;
}

// F1 and the keys of the steps; the screen goes as the poll that takes
// them in ends.
void onTheScreen(Window& window, const std::vector<Step>& steps) {
    window.platform->gameChoicesSaved = [&window](const GameChoices& choices) { window.game = choices; };
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_F1);
    for (const Step& step : steps)
        for (int i = 0; i < step.times; ++i) pushKey(SDL_KEYDOWN, step.key);
    pollFor(*window.platform, 100ms);
}

// Lines: 0-5 the keys of Left .. Quit, 6 responsive, 7 volume, 8 mute,
// 9 scaling, 10 fullscreen, 11 pause when away, 12 look, 13 marked
// pieces, 14 steady line clear, 15 default keys, 16 Save.
constexpr int SAVE_LINE = 16;
const Step ENTER{SDL_SCANCODE_RETURN}, ESCAPE{SDL_SCANCODE_ESCAPE};

// The line's change made, then Save, or Escape.
std::vector<Step> changed(int line, std::vector<Step> change, bool save = true) {
    change.insert(change.begin(), Step{SDL_SCANCODE_DOWN, line});
    if (!save) {
        change.push_back(ESCAPE);
        return change;
    }
    change.push_back({SDL_SCANCODE_DOWN, SAVE_LINE - line});
    change.push_back(ENTER);
    return change;
}

// What the back end holds for each choice, in a few words.
std::string keyOfA(Window& window) {
    window.platform->useControls(Controls::Play);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    pollFor(*window.platform, 100ms);
    uint8_t code = window.platform->readPort();
    pushKey(SDL_KEYUP, SDL_SCANCODE_A);
    pollFor(*window.platform, 100ms);
    return code == SCAN_LEFT ? "A moves left" : code == SCAN_A ? "A is A" : "A gives " + std::to_string(code);
}

std::string tapSeen(Window& window) {
    window.platform->useControls(Controls::Play);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    pushKey(SDL_KEYUP, SDL_SCANCODE_LEFT);
    pollFor(*window.platform, 150ms);
    uint8_t code = window.platform->readPort();
    return code == SCAN_LEFT ? "tap held" : code == SCAN_LEFT + 128 ? "tap lost" : "port " + std::to_string(code);
}

std::string volume(Window& window) {
    int peak = peakOfANote(*window.platform);
    return std::to_string(static_cast<int>(std::lround(10.0 * peak / Voice::PEAK)) * 10) + " %";
}

std::string card(Window& window) {
    // The disk driver writes the card's samples in real time, silence too;
    // a note plays meanwhile, which must not take a card let go.
    std::filesystem::resize_file(soundFile(), 0);
    EXPECT_TRUE(window.platform->queueNote({true, 60, 440}));
    pollFor(*window.platform, 200ms);
    return std::filesystem::file_size(soundFile()) > 0 ? "on the card" : "silent";
}

std::string scaling(Window& window) {
    showWhite(*window.platform);
    return greyAt(320, 2) == 0 ? "letterboxed" : "filled";
}

std::string look(Window& window) {
    showWhite(*window.platform);
    int darkest = 255;
    for (int y = 100; y < 120; ++y) darkest = std::min(darkest, greyAt(320, y));
    return darkest == 255 ? "sharp" : "scanlines";
}

std::string fullscreen(Window&) {
    return SDL_GetWindowFlags(theWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP ? "fullscreen" : "window";
}

// The focus goes for 400 ms: the game's clock stands still or runs on.
std::string focusPause(Window& window) {
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pollFor(*window.platform, 50ms);
    auto seconds = [](const TimeOfDay& t) {
        return (t.hours * 60 + t.minutes) * 60 + t.seconds + t.hundredths / 100.0;
    };
    double before = seconds(window.platform->timeOfDay());
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    std::thread back([] {
        std::this_thread::sleep_for(400ms);
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    pollFor(*window.platform, 500ms);
    back.join();
    double went = seconds(window.platform->timeOfDay()) - before;
    return went < 0.3 ? "pauses" : "runs on";
}

std::string gameLook(Window& window) {
    if (!window.game) return "not told";
    return std::string(window.game->markedPieces ? "marked" : "colour") +
           (window.game->reduceFlashing ? ", steady" : "") + (window.game->responsive ? ", responsive" : "");
}

struct Case {
    const char* choice;
    int line;
    std::vector<Step> change;
    std::function<std::string(Window&)> held;
    const char* afterSave;
    const char* afterCancel;
    const char* audioDriver = "dummy";
};

TEST(SdlOptions, EachChoiceSavedHoldsAtOnceAndEscapeChangesNothing) {
    const std::vector<Case> cases = {
        {"the key for Left", 0, {ENTER, {SDL_SCANCODE_A}}, keyOfA, "A moves left", "A is A"},
        {"responsive keys", 6, {ENTER}, tapSeen, "tap held", "tap lost"},
        {"volume", 7, {{SDL_SCANCODE_LEFT, 6}}, volume, "40 %", "100 %", "disk"},
        {"mute", 8, {ENTER}, card, "silent", "on the card", "disk"},
        {"scaling", 9, {ENTER}, scaling, "letterboxed", "filled"},
        {"fullscreen", 10, {ENTER}, fullscreen, "fullscreen", "window"},
        {"pause when away", 11, {ENTER}, focusPause, "runs on", "pauses"},
        {"look", 12, {ENTER}, look, "scanlines", "sharp"},
        {"marked pieces", 13, {ENTER}, gameLook, "marked", "not told"},
        {"steady line clear", 14, {ENTER}, gameLook, "colour, steady", "not told"},
    };
    test::ScratchFolder scratch;
    setenv("SDL_DISKAUDIOFILE", (scratch / "sound.raw").c_str(), 1);
    for (const Case& c : cases) {
        for (bool save : {true, false}) {
            SCOPED_TRACE(std::string(c.choice) + (save ? ", saved" : ", left with Escape"));
            setenv("SDL_AUDIODRIVER", c.audioDriver, 1);
            Window window = openWindow();
            onTheScreen(window, changed(c.line, c.change, save));
            EXPECT_EQ(window.saved, save ? 1 : 0);
            EXPECT_EQ(c.held(window), save ? c.afterSave : c.afterCancel);
        }
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Scaling and look with either painter: the window's own pixels, or a
// renderer (SDL's software one); each turned on and off again. (At whole
// factors of 2 rows a game row keeps no scanline, so the look is seen
// with the picture filling the window.)
TEST(SdlOptions, ScalingAndLookChangeWithEitherPainterBothWays) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const char* renderer : {"", "software"}) {
        for (bool fullscreen : {false, true}) {
            SCOPED_TRACE(std::string("SDL_RENDER_DRIVER=") + renderer + (fullscreen ? ", fullscreen" : ", window"));
            if (*renderer) setenv("SDL_RENDER_DRIVER", renderer, 1);
            else unsetenv("SDL_RENDER_DRIVER");
            Window window = openWindow();
            if (fullscreen) onTheScreen(window, changed(10, {ENTER}));
            EXPECT_EQ(scaling(window) + ", " + look(window), "filled, sharp");
            onTheScreen(window, changed(12, {ENTER}));
            EXPECT_EQ(scaling(window) + ", " + look(window), "filled, scanlines");
            // Look off, scaling on.
            onTheScreen(window,
                        {{SDL_SCANCODE_DOWN, 9}, ENTER, {SDL_SCANCODE_DOWN, 3}, ENTER, {SDL_SCANCODE_DOWN, 4}, ENTER});
            EXPECT_EQ(scaling(window) + ", " + look(window), "letterboxed, sharp");
            onTheScreen(window, changed(9, {ENTER}));
            EXPECT_EQ(scaling(window) + ", " + look(window), "filled, sharp");
        }
    }
    unsetenv("SDL_RENDER_DRIVER");
}

// Started muted, the card is taken when the player unmutes, and the voice
// plays on it at the volume chosen; muted again, it is let go. The voice
// keeps its pace through it all.
TEST(SdlOptions, UnmutedTheCardIsTakenAndMutedAgainLetGo) {
    test::ScratchFolder scratch;
    setenv("SDL_DISKAUDIOFILE", (scratch / "sound.raw").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    SdlOptions options;
    options.mute = true;
    options.volume = 50;
    Window window = openWindow(options);
    test::writeFile(soundFile(), "");
    EXPECT_EQ(card(window), "silent");
    onTheScreen(window, changed(8, {ENTER}));
    EXPECT_EQ(card(window), "on the card");
    EXPECT_STREQ(SDL_GetWindowTitle(theWindow()), "Tumbrill: Options saved") << "a card taken is no problem";
    EXPECT_EQ(volume(window), "50 %");
    onTheScreen(window, changed(8, {ENTER}));
    EXPECT_EQ(card(window), "silent");
    EXPECT_TRUE(window.platform->queueNote({true, 30, 440}));
    auto until = Clock::now() + 10s;
    while (window.platform->voiceProgress().ticksLeft > 0 && Clock::now() < until) window.platform->waitForVoice();
    EXPECT_EQ(window.platform->voiceProgress().ticksLeft, 0u) << "the silent voice stopped";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Unmuted where no sound card can be had, the game says why in the title
// and goes on silently at its pace; muted again, it says nothing more.
TEST(SdlOptions, UnmutedWithoutACardTheTitleSaysWhy) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlOptions options;
    options.mute = true;
    Window window = openWindow(options);
    onTheScreen(window, changed(8, {ENTER}));
    std::string title = SDL_GetWindowTitle(theWindow());
    EXPECT_TRUE(title.starts_with("Tumbrill: no sound (")) << title;
    EXPECT_TRUE(window.platform->queueNote({true, 30, 440}));
    auto until = Clock::now() + 10s;
    while (window.platform->voiceProgress().ticksLeft > 0 && Clock::now() < until) window.platform->waitForVoice();
    EXPECT_EQ(window.platform->voiceProgress().ticksLeft, 0u) << "the silent voice stopped";
    onTheScreen(window, changed(8, {ENTER}));
    EXPECT_STREQ(SDL_GetWindowTitle(theWindow()), "Tumbrill: Options saved");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The voice itself, unmuted in a pause and out of one: the card is taken,
// and plays only once the pause is over.
TEST(SdlOptions, TheVoiceUnmutedInAPauseStandsStillUntilItEnds) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (bool inAPause : {true, false}) {
        SCOPED_TRACE(inAPause ? "in a pause" : "playing");
        SdlSound sound(true, 100);
        auto now = Clock::now();
        if (inAPause) sound.pause(now);
        sound.setMute(false, now);
        EXPECT_TRUE(sound.onDevice());
        ASSERT_TRUE(sound.queue({true, 30, 440}));
        std::this_thread::sleep_for(150ms);
        sound.catchUp(Clock::now());
        EXPECT_EQ(sound.ticksPlayed() == 0, inAPause) << sound.ticksPlayed() << " ticks played";
        if (inAPause) sound.resume(Clock::now());
        auto until = Clock::now() + 5s;
        while (sound.ticksPlayed() == 0 && Clock::now() < until) sound.waitForTick(10ms);
        EXPECT_GT(sound.ticksPlayed(), 0u) << "the card does not play";
    }
}

// A key held while the bindings change goes up on the port as the screen
// closes: nothing stays held under the old binding.
TEST(SdlOptions, AKeyHeldAcrossANewBindingIsLetGo) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Window window = openWindow();
    window.platform->useControls(Controls::Play);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    pollFor(*window.platform, 100ms);
    ASSERT_EQ(window.platform->readPort(), SCAN_LEFT);
    onTheScreen(window, changed(0, {ENTER, {SDL_SCANCODE_A}}));
    EXPECT_EQ(window.platform->readPort(), SCAN_LEFT + 128);
    EXPECT_EQ(keyOfA(window), "A moves left");
}

// In the responsive mode a tap that waits to be read when the screen opens
// still counts after a Save that leaves the mode as it was.
TEST(SdlOptions, ATapWaitingAcrossASaveOfAnotherChoiceStillCounts) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlOptions options;
    options.responsive = true;
    Window window = openWindow(options);
    window.platform->useControls(Controls::Play);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    pushKey(SDL_KEYUP, SDL_SCANCODE_LEFT);
    pollFor(*window.platform, 150ms);
    onTheScreen(window, changed(7, {{SDL_SCANCODE_LEFT, 1}}));
    EXPECT_EQ(window.saved, 1);
    EXPECT_EQ(window.platform->readPort(), SCAN_LEFT);
}

// Keys that clash with another binding of the settings file are refused at
// Save, before anything is written: here Select is the Left arrow and Left
// is A, and "Default keys" would give Left the arrow back.
TEST(SdlOptions, DefaultKeysThatClashWithTheFilesOtherBindingsAreNotSaved) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlOptions options;
    ASSERT_TRUE(options.bindings.apply(Device::Keyboard, {{"left", {"A"}, 1}, {"select", {"Left"}, 2}}).empty());
    options.playKeys[0] = "A";
    Window window = openWindow(options);
    // Save refused, the screen stays; Escape leaves it.
    std::vector<Step> steps = changed(15, {ENTER});
    steps.push_back(ESCAPE);
    onTheScreen(window, steps);
    EXPECT_EQ(window.saved, 0) << "a file whose [keys] table the next start would ignore";
    EXPECT_EQ(keyOfA(window), "A moves left");
    SDL_Window* shown = theWindow();
    EXPECT_EQ(std::string(SDL_GetWindowTitle(shown)).find("Options saved"), std::string::npos);
}

}  // namespace
}  // namespace tumbrill
