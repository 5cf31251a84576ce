// SPDX-License-Identifier: MIT
// The SDL back end through the seam, on SDL's dummy video and sound
// drivers: key events pushed into SDL's queue come out of the port and the
// key buffer, the window's keys and close button work, and the voice plays.
#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "backends/sdl/sdl_platform.h"
#include "backends/sdl/sdl_screen.h"
#include "backends/sdl/sdl_sound.h"
#include "backends/sdl/status_line.h"
#include "cli/language.h"
#include "engine/game.h"
#include "input/clock.h"
#include "input/keyboard.h"
#include "support/sdl_keys.h"
#include "support/sdl_window.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using Clock = std::chrono::steady_clock;
using test::pushKey;
using test::theWindow;

class SdlPlatformTest : public testing::Test {
protected:
    std::unique_ptr<BackEnd> open(SdlOptions options = {}) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto platform = makeSdlPlatform(options);
        platform->enterGraphicsMode();
        return platform;
    }

    static void pushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Lets the window take in what it was told (a replay's line, a key):
    // its events and paints come at the polls.
    static void settle(BackEnd& platform) {
        auto until = Clock::now() + std::chrono::milliseconds(300);
        while (Clock::now() < until) platform.readPort();
    }

    // Polls the port until it shows `code`; events are taken in about once
    // a millisecond, so a pushed event may take a few polls to arrive.
    static bool portReaches(BackEnd& platform, uint8_t code) {
        auto until = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < until)
            if (platform.readPort() == code) return true;
        return false;
    }
};

TEST_F(SdlPlatformTest, KeysReachThePortAndTheKeyBuffer) {
    auto platform = open();
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    pushText("a");
    ASSERT_TRUE(portReaches(*platform, 30));
    KeyStroke key{};
    ASSERT_TRUE(platform->takeKey(key));
    EXPECT_EQ(key.character, 'a');
    EXPECT_EQ(key.scanCode, 30);
    EXPECT_FALSE(platform->takeKey(key));

    pushKey(SDL_KEYUP, SDL_SCANCODE_A);
    ASSERT_TRUE(portReaches(*platform, 158));
    EXPECT_EQ(platform->readPort(), 158);  // nothing is consumed

    pushKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
    ASSERT_TRUE(portReaches(*platform, 72));
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_E);
    pushText("\xC3\xA9");
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_C, KMOD_LCTRL);
    ASSERT_TRUE(portReaches(*platform, 46));
    ASSERT_TRUE(platform->takeKey(key));
    EXPECT_EQ(key.character, 0);
    EXPECT_EQ(key.scanCode, 72);
    ASSERT_TRUE(platform->takeKey(key));
    EXPECT_EQ(key.character, 130);
    EXPECT_EQ(key.scanCode, 18);
    ASSERT_TRUE(platform->takeKey(key));
    EXPECT_EQ(key.character, 3);
    EXPECT_EQ(key.scanCode, 46);
    EXPECT_FALSE(platform->takeKey(key));
}

// F12 makes its folder, skips every name that is there (a file, or a
// symbolic link even to nowhere, which it does not follow), writes the
// picture and says so in the title, which comes back after a few seconds.
TEST_F(SdlPlatformTest, F12SavesTheScreenUnderTheNextFreeName) {
    test::ScratchFolder scratch;
    auto folder = scratch / "Pictures" / "Tumbrill";
    std::filesystem::create_directories(folder);
    test::writeFile(folder / "tumbrill-0001.png", "taken");
    std::filesystem::create_symlink(scratch / "planted", folder / "tumbrill-0002.png");
    SdlOptions options;
    options.screenshotFolder = folder.string();
    auto platform = open(options);
    platform->video.pixels[0] = 4;
    platform->video.pixels[SCREEN_WIDTH * SCREEN_HEIGHT - 1] = 9;
    platform->video.palette[4] = {63, 0, 0};
    ++platform->video.writes;

    pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
    ASSERT_TRUE(portReaches(*platform, 88));
    pushKey(SDL_KEYUP, SDL_SCANCODE_F12);
    ASSERT_TRUE(portReaches(*platform, 216));
    KeyStroke key;
    EXPECT_FALSE(platform->takeKey(key));

    ASSERT_TRUE(std::filesystem::exists(folder / "tumbrill-0003.png"));
    test::PngPicture png = test::readPng(folder / "tumbrill-0003.png");
    EXPECT_EQ(png.width, SCREEN_WIDTH);
    EXPECT_EQ(png.height, SCREEN_HEIGHT);
    EXPECT_EQ(png.at(0, 0), 4);
    EXPECT_EQ(png.at(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1), 9);
    EXPECT_EQ(png.palette[4], (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(test::readFile(folder / "tumbrill-0001.png"), "taken");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "tumbrill-0002.png"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "planted"));

    SDL_Window* window = theWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Tumbrill: Saved tumbrill-0003.png");
    auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until && std::string(SDL_GetWindowTitle(window)) != "Tumbrill") platform->readPort();
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Tumbrill");
}

// While a recording plays, how it stands shows on a line in a strip under
// the picture, which makes room for it, with either painter: the window's
// own pixels, or a renderer (SDL's software one). The picture keeps its own
// colours, the strip holds nothing of it, and a screenshot is the picture
// alone. Once the replay ends, the picture takes the whole window again.
TEST_F(SdlPlatformTest, TheReplaysLineIsUnderThePictureNeverInIt) {
    for (const char* renderer : {"", "software"}) {
        SCOPED_TRACE(std::string("SDL_RENDER_DRIVER=") + renderer);
        if (*renderer) setenv("SDL_RENDER_DRIVER", renderer, 1);
        else unsetenv("SDL_RENDER_DRIVER");
        test::ScratchFolder scratch;
        SdlOptions options;
        options.width = 640;
        options.height = 480;
        options.screenshotFolder = scratch.path().string();
        auto platform = open(options);
        platform->video.pixels.fill(15);
        platform->video.palette[15] = {63, 63, 63};
        ++platform->video.writes;
        platform->replayStarts(1, 2);
        settle(*platform);
        SDL_Window* window = theWindow();
        ASSERT_NE(window, nullptr);
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
        auto grey = [&](int x, int y) {
            uint32_t pixel = static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
            uint8_t r, g, b;
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            EXPECT_TRUE(r == g && g == b) << x << ", " << y;
            return r;
        };
        WindowLayout layout = layOutWindow(surface->w, surface->h, 240, false, true);
        ASSERT_GT(layout.strip.height, 0);
        EXPECT_EQ(layout.strip.y + layout.strip.height, surface->h);
        EXPECT_LE(layout.picture.y + layout.picture.height, layout.strip.y);
        int ink = 0;
        for (int y = layout.strip.y; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x) {
                uint8_t level = grey(x, y);
                ASSERT_TRUE(level == 0 || level == LINE_INK)
                    << "the strip shows " << int{level} << " at " << x << ", " << y;
                ink += level == LINE_INK;
            }
        EXPECT_GT(ink, 100) << "no line in the strip";
        const PictureArea& picture = layout.picture;
        for (int y : {picture.y, picture.y + picture.height / 2, picture.y + picture.height - 1})
            for (int x : {picture.x, picture.x + picture.width / 2, picture.x + picture.width - 1})
                EXPECT_EQ(grey(x, y), 255) << "the picture at " << x << ", " << y;

        pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
        settle(*platform);
        test::PngPicture png = test::readPng(scratch / "tumbrill-0001.png");
        ASSERT_EQ(png.width, SCREEN_WIDTH);
        ASSERT_EQ(png.height, SCREEN_HEIGHT);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) ASSERT_EQ(png.at(x, y), 15) << x << ", " << y;

        platform->useControls(Controls::Menu);  // the replay ends with the demo
        settle(*platform);
        surface = SDL_GetWindowSurface(window);
        WindowLayout whole = layOutWindow(surface->w, surface->h, 240, false, false);
        EXPECT_EQ(whole.strip.height, 0);
        int bottom = whole.picture.y + whole.picture.height - 1;
        EXPECT_EQ(grey(whole.picture.x + whole.picture.width / 2, bottom), 255) << "the picture's last row";
        EXPECT_EQ(grey(whole.picture.x + 2, bottom), 255) << "the picture's last row";
        platform.reset();
    }
    unsetenv("SDL_RENDER_DRIVER");
}

// Under LANGUAGE=de the replay's status is German in the window's title and
// in the line under the picture, playing and paused (Space): the strip
// holds the German line's letters and nothing else.
TEST_F(SdlPlatformTest, TheReplaysStatusIsInThePlayersLanguage) {
    setenv("LANGUAGE", "de", 1);
    chooseLanguage(localeFolderOf(TUMBRILL_BINARY, "."));
    SdlOptions options;
    options.width = 640;
    options.height = 480;
    auto platform = open(options);
    platform->replayStarts(1, 2);
    settle(*platform);
    SDL_Window* window = theWindow();
    ASSERT_NE(window, nullptr);
    const std::string before = "Tumbrill - ";
    struct Case {
        const char* what;
        const char* start;
        const char* end;
    };
    for (const Case& c :
         {Case{"playing", "Spiel 1 von 2, 0:0", ", 1x"}, Case{"paused", "Spiel 1 von 2, 0:0", ", 1x, angehalten"}}) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what) == "paused") {
            pushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
            pushKey(SDL_KEYUP, SDL_SCANCODE_SPACE);
            settle(*platform);
        }
        const std::string title = SDL_GetWindowTitle(window);
        ASSERT_EQ(title.rfind(before + c.start, 0), 0u) << title;
        ASSERT_TRUE(title.ends_with(c.end)) << title;
        const std::string status = title.substr(before.size());
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
        WindowLayout layout = layOutWindow(surface->w, surface->h, 240, false, true);
        ASSERT_GT(layout.strip.height, 0);
        const int pitch = layout.strip.width * 4;
        std::vector<uint8_t> line(static_cast<size_t>(pitch * layout.strip.height));
        paintStatusLine(status, layout, 1, 0, line, pitch);
        int differ = 0, ink = 0;
        for (int y = 0; y < layout.strip.height; ++y)
            for (int x = 0; x < layout.strip.width; ++x) {
                uint32_t pixel = static_cast<const uint32_t*>(
                    surface->pixels)[(layout.strip.y + y) * surface->pitch / 4 + layout.strip.x + x];
                uint8_t r, g, b;
                SDL_GetRGB(pixel, surface->format, &r, &g, &b);
                const bool inked = line[static_cast<size_t>(y * pitch + x * 4)] == 1;
                ink += inked;
                differ += (r == LINE_INK) != inked;
            }
        EXPECT_GT(ink, 100) << "no letters in the line of " << status;
        EXPECT_EQ(differ, 0) << "pixels of the strip are not the line of " << status;
    }
    platform.reset();
    unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
}

// A warning shows in the title; a screenshot that cannot be written is one.
// screenshot = "4:3": F12 saves the picture as a 1600 x 1200 window shows
// it, in full colour.
TEST_F(SdlPlatformTest, F12SavesTheFourByThreeCopyWhenAskedTo) {
    test::ScratchFolder scratch;
    SdlOptions options;
    options.screenshotFolder = scratch.path().string();
    options.screenshot4x3 = true;
    auto platform = open(options);
    platform->video.pixels[0] = 4;
    platform->video.pixels[SCREEN_WIDTH * SCREEN_HEIGHT - 1] = 9;
    platform->video.palette[4] = {63, 0, 0};
    platform->video.palette[9] = {0, 0, 63};
    ++platform->video.writes;
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
    ASSERT_TRUE(portReaches(*platform, 88));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (scratch / "tumbrill-0001.png").c_str())) << image.message;
    EXPECT_EQ(image.width, 1600u);
    EXPECT_EQ(image.height, 1200u);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u) << "full colour, not indexed";
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * 1600 + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(x, 0), (std::array<int, 3>{255, 0, 0})) << x;
    EXPECT_EQ(at(5, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(at(1599, 1199), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(at(1594, 1199), (std::array<int, 3>{0, 0, 0}));
}

// With the CRT look the 4:3 copy takes it: the rows at the meeting of two
// game rows darker, the middle ones full, a glow beside a lit pixel; the
// native screenshot stays the game's own 320 x 200 picture.
TEST_F(SdlPlatformTest, TheFourByThreeCopyTakesTheCrtLookAndTheNativeOneDoesNot) {
    test::ScratchFolder scratch;
    for (bool fourByThree : {true, false}) {
        SdlOptions options;
        options.screenshotFolder = scratch.path().string();
        options.screenshot4x3 = fourByThree;
        options.crtLook = true;
        auto platform = open(options);
        platform->video.pixels[0] = 4;
        platform->video.palette[4] = {63, 0, 0};
        ++platform->video.writes;
        pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
        ASSERT_TRUE(portReaches(*platform, 88));
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const std::string name = (scratch / (fourByThree ? "tumbrill-0001.png" : "tumbrill-0002.png")).string();
        ASSERT_TRUE(png_image_begin_read_from_file(&image, name.c_str())) << image.message;
        if (!fourByThree) {
            EXPECT_EQ(image.width, 320u);
            EXPECT_NE(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u) << "the native picture, indexed";
            png_image_free(&image);
            continue;
        }
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
        auto red = [&](int x, int y) { return static_cast<int>(rgb[(static_cast<size_t>(y) * 1600 + x) * 3]); };
        EXPECT_EQ(red(0, 0), 197) << "the edge of the game's first row";
        EXPECT_EQ(red(0, 2), 255) << "its middle";
        EXPECT_EQ(red(5, 2), 9) << "the glow beside it";
        EXPECT_EQ(red(6, 2), 0);
    }
}

TEST_F(SdlPlatformTest, AFailedScreenshotIsAWarningInTheTitle) {
    test::ScratchFolder scratch;
    test::writeFile(scratch / "file", "");
    SdlOptions options;
    options.screenshotFolder = (scratch / "file" / "Tumbrill").string();
    auto platform = open(options);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
    ASSERT_TRUE(portReaches(*platform, 88));
    std::string title = SDL_GetWindowTitle(theWindow());
    EXPECT_EQ(title.rfind("Tumbrill: screenshot: " + options.screenshotFolder + "/tumbrill-0001.png: ", 0), 0u)
        << title;
}

// The warnings of the start, a settings file's problems for one: stderr has
// them all in order, the title how many there are and the first.
TEST_F(SdlPlatformTest, TheWarningsOfTheStartAreCountedInTheTitle) {
    auto platform = open();
    platform->warnAll({"t.toml:2: first", "t.toml:5: second", "t.toml:9: third"});
    EXPECT_EQ(std::string(SDL_GetWindowTitle(theWindow())), "Tumbrill: 3 problems, the first: t.toml:2: first");
    platform->warnAll({"t.toml:2: alone"});
    EXPECT_EQ(std::string(SDL_GetWindowTitle(theWindow())), "Tumbrill: t.toml:2: alone");
}

// Without a sound card ALSA's library says nothing of its own: the game's
// one line tells it.
TEST(SdlSoundWithoutACard, OnlyTheGamesOwnLineIsOnStderr) {
    test::ScratchFolder scratch;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CARD", "no-such-card", 1);
    std::fflush(stderr);
    int saved = dup(2);
    FILE* err = std::fopen((scratch / "err").c_str(), "w");
    ASSERT_TRUE(err);
    dup2(fileno(err), 2);
    makeSdlPlatform(SdlOptions{}).reset();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(err);
    unsetenv("ALSA_CARD");
    std::string said = test::readFile(scratch / "err");
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    EXPECT_NE(said.find("tumbrill: no sound ("), std::string::npos) << said;
}

TEST_F(SdlPlatformTest, ClosingTheWindowLeavesThroughCloseRequested) {
    auto platform = open();
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_THROW(portReaches(*platform, 255), CloseRequested);
}

// The time is read at the latest poll and shown in steps of the clock, so it
// may lie up to a step before the moment it is asked for. time() reads the
// kernel's coarse clock, which may still show the second before the one the
// game's finer reading has reached: the bounds allow a second each way.
TEST_F(SdlPlatformTest, TheClockIsTheLocalTimeOfDay) {
    std::time_t before = std::time(nullptr) - 1;
    auto platform = open();
    TimeOfDay t = platform->timeOfDay();
    std::time_t after = std::time(nullptr) + 1;
    std::tm a{}, b{};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    int seconds = (t.hours * 60 + t.minutes) * 60 + t.seconds;
    int low = (a.tm_hour * 60 + a.tm_min) * 60 + a.tm_sec;
    int high = (b.tm_hour * 60 + b.tm_min) * 60 + b.tm_sec;
    if (high >= low) {  // not across midnight
        EXPECT_GE(seconds, low);
        EXPECT_LE(seconds, high);
    }
    EXPECT_GE(t.hundredths, 0);
    EXPECT_LT(t.hundredths, 100);
}

// With a sound device or without (muted), the voice plays its notes out.
TEST_F(SdlPlatformTest, TheVoicePlaysItsNotesWithOrWithoutSound) {
    for (bool mute : {false, true}) {
        SCOPED_TRACE(mute ? "muted" : "dummy sound device");
        SdlOptions options;
        options.mute = mute;
        auto platform = open(options);
        ASSERT_TRUE(platform->queueNote({true, 30, 440}));
        ASSERT_TRUE(platform->queueNote({false, 30, 0}));
        auto until = Clock::now() + std::chrono::seconds(10);
        VoiceProgress progress = platform->voiceProgress();
        while ((progress.waitingEntries > 0 || progress.ticksLeft > 0) && Clock::now() < until) {
            platform->waitForVoice();
            progress = platform->voiceProgress();
        }
        EXPECT_EQ(progress.waitingEntries, 0);
        EXPECT_EQ(progress.ticksLeft, 0u);
    }
}

// SDL's audio threads (named SDLAudio...): how many there are, and how many
// times they have slept and been woken so far.
struct AudioThreads {
    int count = 0;
    long wakeups = 0;
};
AudioThreads audioThreads() {
    AudioThreads threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (!name.starts_with("SDLAudio")) continue;
        ++threads.count;
        std::ifstream status(task.path() / "status");
        constexpr std::string_view KEY = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(KEY)) threads.wakeups += std::stol(line.substr(KEY.size()));
    }
    return threads;
}
long audioThreadWakeups() { return audioThreads().wakeups; }

long audioThreadWakeupsOver(std::chrono::milliseconds span) {
    long before = audioThreadWakeups();
    std::this_thread::sleep_for(span);
    return audioThreadWakeups() - before;
}

// After a quiet second the sound card is let go: its stream closed, its
// thread gone (it wakes a hundred times a second even in silence, and the
// sound server mixes the stream); the next note takes it again and plays,
// and so does a note that was playing when the game paused.
// How soon a note queued while the card sleeps must have played its first
// tick: the card opened again and a buffer or two played (some 20 ms), with
// room for a loaded machine.
constexpr auto NOTE_ONSET_BOUND = std::chrono::milliseconds(750);

TEST(SdlSoundSleep, TheCardIsLetGoWhenQuietAndTakenAgainForTheNextNote) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlSound sound(false, 100);
    ASSERT_TRUE(sound.onDevice()) << sound.problem();
    constexpr auto SPAN = std::chrono::milliseconds(300);
    ASSERT_GE(audioThreadWakeupsOver(SPAN), 10) << "the card's thread was not found playing";
    auto playOut = [&] {
        auto until = Clock::now() + std::chrono::seconds(10);
        while (sound.progress().ticksLeft > 0 && Clock::now() < until) {
            sound.catchUp(Clock::now());
            sound.waitForTick(std::chrono::milliseconds(10));
        }
        return sound.progress().ticksLeft == 0;
    };
    Clock::time_point now = Clock::now();
    sound.catchUp(now);
    sound.catchUp(now + SdlSound::QUIET_BEFORE_SLEEP / 2);
    EXPECT_TRUE(sound.onDevice()) << "let go before a quiet second";
    sound.catchUp(now + SdlSound::QUIET_BEFORE_SLEEP);
    EXPECT_TRUE(sound.asleep());
    EXPECT_FALSE(sound.onDevice()) << "the card was kept while the voice was quiet";
    EXPECT_EQ(audioThreads().count, 0) << "the card's stream is still open";
    EXPECT_LE(audioThreadWakeupsOver(SPAN), 2) << "the card's thread woke while the voice was quiet";

    uint64_t before = sound.ticksPlayed();
    const Clock::time_point queued = Clock::now();
    ASSERT_TRUE(sound.queue({true, 30, 440}));
    EXPECT_TRUE(sound.onDevice()) << "a note came and the card was not taken again";
    // The note starts at once, with nothing more from the game: its first
    // tick (1.7 ms) is played within a few of the card's 10 ms buffers. The
    // bound leaves room for a loaded machine; a card that stays asleep or
    // paused never starts.
    while (sound.ticksPlayed() == before && Clock::now() - queued < std::chrono::seconds(5))
        sound.waitForTick(std::chrono::milliseconds(10));
    EXPECT_LT(Clock::now() - queued, NOTE_ONSET_BOUND) << "the note queued while the card slept started late";
    EXPECT_TRUE(playOut());
    EXPECT_EQ(sound.ticksPlayed() - before, 30u) << "the card did not play the note";

    ASSERT_TRUE(sound.queue({true, 60, 440}));
    now = Clock::now();
    sound.pause(now);
    sound.catchUp(now + SdlSound::QUIET_BEFORE_SLEEP);
    EXPECT_TRUE(sound.asleep()) << "a paused card is kept";
    EXPECT_EQ(audioThreads().count, 0) << "the paused card's stream is still open";
    EXPECT_LE(audioThreadWakeupsOver(SPAN), 2) << "the paused card's thread woke";
    uint32_t left = sound.progress().ticksLeft;
    EXPECT_GT(left, 0u);
    sound.resume(Clock::now());
    sound.catchUp(Clock::now());
    EXPECT_TRUE(sound.onDevice()) << "the note did not play on after the pause";
    EXPECT_TRUE(playOut());
}

void expectNoWindow() {
    try {
        makeSdlPlatform(SdlOptions{});
        FAIL() << "a window opened without a display";
    } catch (const PlatformUnavailable& error) {
        EXPECT_NE(std::string(error.what()).find("--headless"), std::string::npos) << error.what();
    }
}

// The back end rests while a loop spins on the clock; that must never make
// a loop of the game wait longer than it would have spinning. Counted in
// clock steps, so a slow machine does not matter; a busy one may now and
// then take the process off the processor past a step, so a few late steps
// are allowed, and a measurement spoilt by them is taken again. A back end
// that rests too long is late on most of them, every time.
TEST_F(SdlPlatformTest, RestingKeepsThePaceOfTheGamesLoops) {
    SdlOptions options;
    options.mute = true;
    auto platform = open(options);
    Game game(*platform);
    auto stepsBetween = [&](float from, float to) { return std::lround((to - from) / test::CLOCK_STEP); };

    // A turn: the well drawn, the key buffer emptied, the port read, then
    // the 0.01 s wait: one turn a clock step.
    auto turnsOfOneStep = [&](int turns) {
        timedWait(game, 0.01f);
        int count = 0;
        float before = readClock(game);
        for (int turn = 0; turn < turns; ++turn) {
            ++platform->video.writes;
            drainKeyBuffer(game);
            readScanCode(game);
            timedWait(game, 0.01f);
            float now = readClock(game);
            if (stepsBetween(before, now) == 1) ++count;
            before = now;
        }
        return count;
    };
    // A pass of the title menu: the idle timer read, the skip-2 wait, the bar
    // drawn, the port read: two passes a clock step.
    auto stepsOfMenuPasses = [&](int passes) {
        timedWait(game, 0.01f);
        float start = readClock(game);
        float idleStart = start;
        for (int pass = 0; pass < passes; ++pass) {
            if (readClock(game) - idleStart < 0) idleStart = readClock(game);
            EXPECT_LT(readClock(game) - idleStart, 15.0f);
            timedWait(game, 0.01f, 2);
            platform->video.writes += 4;
            readScanCode(game);
        }
        return stepsBetween(start, readClock(game));
    };

    constexpr int TURNS = 40, PASSES = 60;
    bool onPace = false;
    for (int attempt = 1; attempt <= 3 && !onPace; ++attempt) {
        int oneStep = turnsOfOneStep(TURNS);
        long menuSteps = stepsOfMenuPasses(PASSES);
        std::printf("attempt %d: %d of %d turns took one clock step; %d menu passes took %ld steps\n", attempt, oneStep,
                    TURNS, PASSES, menuSteps);
        onPace = oneStep >= TURNS * 9 / 10 && menuSteps <= PASSES / 2 + 2;
    }
    EXPECT_TRUE(onPace) << "the loops fell behind the clock on every attempt";
}

// In the responsive mode taps pressed faster than the game reads the port
// come forward one a read: each such read is news, so the back end does not
// rest until the clock's next step while taps still wait. The game's turn
// reads the clock twice a read of the port, as the menu does. Without the
// news every eighth quiet poll rests a whole step.
TEST_F(SdlPlatformTest, HeldTapsComeForwardWithoutARest) {
    SdlOptions options;
    options.mute = true;
    options.responsive = true;
    auto platform = open(options);
    Game game(*platform);
    platform->useControls(Controls::Play);
    const SDL_Scancode keys[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3,     SDL_SCANCODE_4,
                                 SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7,     SDL_SCANCODE_8,
                                 SDL_SCANCODE_9, SDL_SCANCODE_0, SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS};
    constexpr uint8_t FIRST = 2, LAST = 13;  // the make codes of 1 and =
    long steps = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        for (SDL_Scancode key : keys) {
            pushKey(SDL_KEYDOWN, key);
            pushKey(SDL_KEYUP, key);
        }
        ASSERT_TRUE(portReaches(*platform, FIRST));
        float start = readClock(game);
        std::string seen = std::to_string(FIRST);
        uint8_t code = FIRST;
        while (code != LAST && seen.size() < 200) {
            readClock(game);
            readClock(game);
            code = platform->readPort();
            seen += " " + std::to_string(code);
        }
        ASSERT_EQ(seen, "2 3 4 5 6 7 8 9 10 11 12 13");
        steps = std::lround((readClock(game) - start) / test::CLOCK_STEP);
        std::printf("attempt %d: the taps took %ld clock steps\n", attempt, steps);
        if (steps <= 1) break;
        while (platform->readPort() < 128) {}
    }
    EXPECT_LE(steps, 1) << "the back end rested while taps waited on the port";
}

// A rest that waits for a key alone wakes for the card's let-go: it is due
// a quiet second after the last note or the pause, and not while a note
// plays or once the card is let go.
TEST(SdlSoundSleep, TheLetGoIsDueAQuietSecondAfterTheLastNoteOrThePause) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlSound sound(false, 100);
    ASSERT_TRUE(sound.onDevice()) << sound.problem();
    Clock::time_point now = Clock::now();
    sound.catchUp(now);
    EXPECT_EQ(sound.letGoDue(), now + SdlSound::QUIET_BEFORE_SLEEP);
    sound.catchUp(now + SdlSound::QUIET_BEFORE_SLEEP);
    ASSERT_FALSE(sound.onDevice());
    EXPECT_FALSE(sound.letGoDue()) << "a card let go is due to be let go again";
    ASSERT_TRUE(sound.queue({true, 600, 440}));
    sound.catchUp(Clock::now());
    EXPECT_FALSE(sound.letGoDue()) << "the card is due to be let go while a note plays";
    now = Clock::now();
    sound.pause(now);
    EXPECT_EQ(sound.letGoDue(), now + SdlSound::QUIET_BEFORE_SLEEP) << "the paused card is not due to be let go";
}

// What the window does in time of its own (the note in its title cleared,
// the pointer hidden) says when it is due, so that a rest that waits for a
// key alone wakes for it.
TEST(SdlScreenTimes, TheTitlesNoteAndThePointerSayWhenTheyAreDue) {
    using std::chrono::seconds;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_Init(0);
    {
        SdlScreen screen(SdlOptions{});
        EXPECT_FALSE(screen.nextTimeDue());
        Clock::time_point now = Clock::now();
        screen.showNote("Saved tumbrill-0001.png", now);
        EXPECT_EQ(screen.nextTimeDue(), now + seconds(4));
        screen.pointerMoved(now + seconds(1));
        EXPECT_EQ(screen.nextTimeDue(), now + seconds(2)) << "the pointer hides first";
        screen.passTime(now + seconds(2));
        EXPECT_EQ(screen.nextTimeDue(), now + seconds(4)) << "the note is cleared next";
        screen.pointerMoved(now + seconds(5));
        screen.passTime(now + seconds(5));
        EXPECT_EQ(screen.nextTimeDue(), now + seconds(6)) << "the pointer hides after the note went";
        screen.passTime(now + seconds(6));
        EXPECT_FALSE(screen.nextTimeDue());
    }
    SDL_Quit();
}

TEST(SdlPlatformWithoutDisplay, SaysToRunHeadless) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    expectNoWindow();
}

// Left to choose, SDL would fall back on a driver that shows nothing.
TEST(SdlPlatformWithoutDisplay, DoesNotRunInAnInvisibleWindow) {
    if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "a console display may be there";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    expectNoWindow();
}

}  // namespace
}  // namespace tumbrill
