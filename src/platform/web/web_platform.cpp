// SPDX-License-Identifier: MIT
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "platform/local_clock.h"
#include "platform/png_image.h"
#include "platform/quiet_polls.h"
#include "platform/web/web_keyboard.h"
#include "platform/web/web_page.h"
#include "platform/web/web_sound.h"

namespace tumbrill {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The picture is shown at most once a display frame.
constexpr auto FRAME = microseconds(16667);
// A loop that keeps drawing or computing hands the browser its turn at
// least this often, so that the page stays alive.
constexpr auto LONGEST_TURN = milliseconds(30);

double millisOf(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

WebKeyEvent keyEventOf(const EmscriptenKeyboardEvent& e) {
    return WebKeyEvent{e.code, e.key, e.shiftKey != 0, e.ctrlKey != 0, e.altKey != 0, e.metaKey != 0, e.repeat != 0};
}

// The page's name for what the game's keys mean.
const char* controlsName(Controls controls) {
    switch (controls) {
        case Controls::Menu: return "menu";
        case Controls::Play: return "play";
        case Controls::Demo: return "demo";
        case Controls::NameEntry: return "name entry";
        case Controls::YesNo: return "yes no";
        case Controls::AnyKey: return "any key";
    }
    return "play";
}

}  // namespace

class WebPlatform;
// The one that lives, for the page's sound node.
static WebPlatform* livePlatform = nullptr;

class WebPlatform final : public Platform {
public:
    explicit WebPlatform(ScoreStore& scores) : scores_(scores) {
        now_ = Clock::now();
        lastTurn_ = now_;
        micros_ = microsOfDay();
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKeyDown);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKeyUp);
        livePlatform = this;
    }
    ~WebPlatform() override {
        livePlatform = nullptr;
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    }
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    void enterGraphicsMode() override { shownWrites_ = ~uint64_t{0}; }
    void enterTextMode() override {
        pageShowTextMode();
        shownWrites_ = video.writes;
        shownPalette_ = video.paletteVersion;
    }

    uint8_t readPort() override {
        poll();
        return keyboard_.port();
    }

    bool takeKey(KeyStroke& key) override {
        poll();
        if (!keyboard_.take(key)) return false;
        quietPolls_.reset();
        return true;
    }

    TimeOfDay timeOfDay() override {
        poll();
        return timeOfDayAt(micros_);
    }

    bool queueNote(const Note& note) override { return sound_.queue(note); }

    VoiceProgress voiceProgress() override {
        poll();
        return sound_.progress();
    }

    void waitForVoice() override;

    void beginScoreSave() override { scores_.beginSave(); }
    void endScoreSave() override { scores_.endSave(); }

    void useControls(Controls controls) override { pageUseControls(controlsName(controls)); }

    // On stderr (the browser's console) and on the page.
    void warn(const std::string& message) override {
        Platform::warn(message);
        pageNote(message);
    }

    const int16_t* fillAudio(int count) { return sound_.fill(count); }
    bool waitedForKey() const { return keyboard_.waitedForKey(); }

private:
    static EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
        auto& platform = *static_cast<WebPlatform*>(self);
        WebKeyOutcome outcome = platform.keyboard_.keyDown(keyEventOf(*event));
        if (outcome.toggleFullscreen) pageToggleFullscreen();
        platform.eventSeen_ = true;
        return outcome.browserKeepsKey ? EM_FALSE : EM_TRUE;
    }
    static EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void* self) {
        auto& platform = *static_cast<WebPlatform*>(self);
        platform.eventSeen_ = true;
        return platform.keyboard_.keyUp(keyEventOf(*event)) ? EM_TRUE : EM_FALSE;
    }

    void poll();
    void look();
    void rest();
    bool needsPresent() const { return video.writes != shownWrites_ || video.paletteVersion != shownPalette_; }
    void presentIfDue(bool resting);
    void present();
    void takeTurn(double millis);

    ScoreStore& scores_;
    WebKeyboard keyboard_;
    WebSound sound_;
    bool eventSeen_ = false;  // a key event came in since the last look

    std::array<uint32_t, PALETTE_SIZE> colours_{};
    uint64_t coloursVersion_ = ~uint64_t{0};
    std::array<uint32_t, SCREEN_WIDTH * SCREEN_HEIGHT> rgba_{};
    uint64_t shownWrites_ = ~uint64_t{0};
    uint64_t shownPalette_ = ~uint64_t{0};

    Clock::time_point now_;
    int64_t micros_ = 0;  // the time of day at the latest poll
    Clock::time_point lastTurn_;
    Clock::time_point lastPresent_{};
    std::optional<Clock::time_point> unshownSince_;

    QuietPolls quietPolls_;
    uint64_t seenWrites_ = 0;
    uint64_t seenPalette_ = 0;
};

// Hands the browser its turn: the key events, the sound node and the page's
// buttons run while the game waits.
void WebPlatform::takeTurn(double millis) {
    scores_.keepIfChanged();
    if (millis <= 0) pageYield();
    else pageRest(millis);
    now_ = Clock::now();
    lastTurn_ = now_;
}

// Takes in the time, events and the voice, and counts the polls in a row
// that found nothing new.
void WebPlatform::look() {
    now_ = Clock::now();
    if (now_ - lastTurn_ >= LONGEST_TURN) {
        presentIfDue(true);
        takeTurn(0);
    }
    sound_.catchUp(now_);
    micros_ = microsOfDay();

    bool changed = eventSeen_ || video.writes != seenWrites_ || video.paletteVersion != seenPalette_;
    eventSeen_ = false;
    seenWrites_ = video.writes;
    seenPalette_ = video.paletteVersion;
    quietPolls_.look(changed, stepAt(micros_), sound_.ticksPlayed());
}

void WebPlatform::poll() {
    quietPolls_.poll([this] { look(); }, [this] { rest(); }, [this] { presentIfDue(false); });
}

void WebPlatform::present() {
    if (coloursVersion_ != video.paletteVersion) {
        for (int i = 0; i < PALETTE_SIZE; ++i) {
            const Rgb6& c = video.palette[i];
            colours_[i] = 0xFF000000u | uint32_t{expandColour(c.blue)} << 16 | uint32_t{expandColour(c.green)} << 8 |
                          expandColour(c.red);
        }
        coloursVersion_ = video.paletteVersion;
    }
    std::transform(video.pixels.begin(), video.pixels.end(), rgba_.begin(), [&](uint8_t i) { return colours_[i]; });
    pageShowPicture(rgba_.data());
    shownWrites_ = video.writes;
    shownPalette_ = video.paletteVersion;
    lastPresent_ = now_;
}

// Shows the picture at most once a display frame: while the game draws,
// once it has stood unshown for a frame; when the game starts to wait, as
// soon as a frame has passed since the last one.
void WebPlatform::presentIfDue(bool resting) {
    if (!needsPresent()) {
        unshownSince_.reset();
        return;
    }
    if (!unshownSince_) unshownSince_ = now_;
    if (now_ - lastPresent_ < FRAME) return;
    if (!resting && now_ - *unshownSince_ < FRAME) return;
    present();
    unshownSince_.reset();
}

// Rests until the clock's next step, the voice's next tick or the next
// event of the page, whichever comes first, showing the picture on the way.
void WebPlatform::rest() {
    Clock::time_point until = now_ + untilNextStep(micros_);
    if (auto tick = sound_.untilNextTick()) until = std::min(until, now_ + *tick);
    for (;;) {
        presentIfDue(true);
        if (now_ >= until) return;
        Clock::time_point wake = until;
        if (needsPresent()) wake = std::min(wake, lastPresent_ + FRAME);
        takeTurn(std::max(millisOf(wake - now_), 0.0));
        if (eventSeen_) return;
    }
}

void WebPlatform::waitForVoice() {
    uint64_t before = sound_.ticksPlayed();
    for (;;) {
        now_ = Clock::now();
        sound_.catchUp(now_);
        std::optional<microseconds> tick = sound_.untilNextTick();
        if (!tick || sound_.ticksPlayed() != before) return;
        presentIfDue(true);
        Clock::duration wait = *tick;
        if (needsPresent()) wait = std::min<Clock::duration>(wait, lastPresent_ + FRAME - now_);
        takeTurn(std::max(millisOf(wait), 0.0));
    }
}

std::unique_ptr<Platform> makeWebPlatform(ScoreStore& scores) { return std::make_unique<WebPlatform>(scores); }

}  // namespace tumbrill

// The page's sound node: the next `count` samples of the voice, or null
// while no game runs.
extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* tumbrill_fill_audio(int count) {
    return tumbrill::livePlatform ? tumbrill::livePlatform->fillAudio(count) : nullptr;
}

// Whether the game waits for a typed key: the page's text field hands it
// the characters of a word one by one, as the game takes them.
extern "C" EMSCRIPTEN_KEEPALIVE int tumbrill_waits_for_key() {
    return tumbrill::livePlatform && tumbrill::livePlatform->waitedForKey() ? 1 : 0;
}
