// SPDX-License-Identifier: MIT
#include "backends/web/web_platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "backends/web/web_keyboard.h"
#include "backends/web/web_page.h"
#include "backends/web/web_sound.h"
#include "platform/png_image.h"
#include "platform/polling_platform.h"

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

class WebPlatform final : public PollingPlatform {
public:
    explicit WebPlatform(ScoreStore& scores) : scores_(scores) {
        lastTurn_ = now_;
        micros_ = gameMicrosOfDay();
        keyboard_.holdTaps(pageResponsive());
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKeyDown);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKeyUp);
        livePlatform = this;
    }
    ~WebPlatform() override {
        livePlatform = nullptr;
        pageShowReplay("");
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    }
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    void enterGraphicsMode() override { shown_.forget(); }
    void enterTextMode() override {
        pageShowTextMode();
        shown_.look(video);
    }

    bool queueNote(const Note& note) override {
        wakeSound();
        return sound_.queue(note);
    }

    void waitForVoice() override;

    void beginScoreSave() override { scores_.beginSave(); }
    void endScoreSave() override { scores_.endSave(); }

    void useControls(Controls controls) override {
        keyboard_.useControls(controls);
        pageUseControls(controlsName(controls));
        endReplayUnlessDemo(controls);
    }
    void gameOver() override { pageGameOver(); }

    // On stderr (the browser's console) and on the page.
    void warn(const std::string& message) override {
        Host::warn(message);
        pageNote(message);
    }

    const int16_t* fillAudio(int count) { return sound_.fill(count); }
    bool waitedForKey() const { return keyboard_.waitedForKey(); }
    void holdTaps(bool on) { keyboard_.holdTaps(on); }
    // How the replay stands, for the page's tests: "" while none plays.
    std::string replayJson() const;

private:
    // A key event ends the game's rest once it is taken in: the page's own
    // listeners run before this one and would end it too early.
    static EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
        auto& platform = *static_cast<WebPlatform*>(self);
        EM_BOOL kept = platform.keyDown(*event);
        pageWake();
        return kept;
    }
    static EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void* self) {
        auto& platform = *static_cast<WebPlatform*>(self);
        EM_BOOL kept = platform.keyUp(*event);
        pageWake();
        return kept;
    }
    EM_BOOL keyDown(const EmscriptenKeyboardEvent& event) {
        eventSeen_ = true;
        if (auto key = replayKeyOfCode(event.code); key && replaying()) {
            if (!event.repeat) pressReplay(*key);
            return EM_TRUE;
        }
        if (replaying() && isModifierCode(event.code)) return EM_FALSE;
        WebKeyOutcome outcome = keyboard_.keyDown(keyEventOf(event));
        if (outcome.toggleFullscreen) pageToggleFullscreen();
        return outcome.browserKeepsKey ? EM_FALSE : EM_TRUE;
    }
    EM_BOOL keyUp(const EmscriptenKeyboardEvent& event) {
        eventSeen_ = true;
        if (replayKeyOfCode(event.code) && replaying()) return EM_TRUE;
        if (replaying() && isModifierCode(event.code)) return EM_FALSE;
        return keyboard_.keyUp(keyEventOf(event)) ? EM_TRUE : EM_FALSE;
    }

    bool takeIn() override;
    bool waitForEvent(Clock::duration span) override;
    uint8_t portNow() override { return keyboard_.read(); }
    bool portHoldsMore() const override { return keyboard_.holdsMore(); }
    bool takeBufferedKey(KeyStroke& key) override { return keyboard_.take(key); }
    VoiceProgress voiceNow() const override { return sound_.progress(); }
    uint64_t ticksPlayed() const override { return sound_.ticksPlayed(); }
    std::optional<microseconds> untilNextTick() const override { return sound_.untilNextTick(); }
    bool needsPresent() const override { return shown_.changedIn(video); }
    Clock::duration frameInterval() const override { return FRAME; }
    void present() override;
    void holdVoice(bool held, Clock::time_point now) override {
        if (held) return sound_.pause(now);
        sound_.resume(now);
        if (sound_.untilNextTick()) wakeSound();
    }
    // The page's sound, resting in silence, wakes for a note to play.
    void wakeSound() {
        if (pageWakeSound()) sound_.awaitAudio(Clock::now());
    }
    void showReplay(const std::string& status) override { pageShowReplay(status); }
    void takeTurn(double millis);

    ScoreStore& scores_;
    WebKeyboard keyboard_;
    WebSound sound_;
    bool eventSeen_ = false;  // a key event came in since the last look

    std::array<uint32_t, PALETTE_SIZE> colours_{};
    PictureSeen coloured_;  // the palette `colours_` was made from
    std::array<uint32_t, SCREEN_WIDTH * SCREEN_HEIGHT> rgba_{};
    PictureSeen shown_;

    Clock::time_point lastTurn_;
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

// Takes in the time, the key events and the voice, handing the browser its
// turn when it is due.
bool WebPlatform::takeIn() {
    now_ = Clock::now();
    if (now_ - lastTurn_ >= LONGEST_TURN) {
        presentIfDue(true);
        takeTurn(0);
    }
    sound_.catchUp(now_);
    micros_ = gameMicrosOfDay();
    tellReplay();
    bool came = eventSeen_;
    eventSeen_ = false;
    return came;
}

bool WebPlatform::waitForEvent(Clock::duration span) {
    takeTurn(std::max(millisOf(span), 0.0));
    return eventSeen_;
}

void WebPlatform::present() {
    if (coloured_.paletteChangedIn(video)) {
        for (int i = 0; i < PALETTE_SIZE; ++i) {
            const Rgb6& c = video.palette[i];
            colours_[i] = 0xFF000000u | uint32_t{expandColour(c.blue)} << 16 | uint32_t{expandColour(c.green)} << 8 |
                          expandColour(c.red);
        }
        coloured_.look(video);
    }
    std::transform(video.pixels.begin(), video.pixels.end(), rgba_.begin(), [&](uint8_t i) { return colours_[i]; });
    pageShowPicture(rgba_.data());
    shown_.look(video);
}

void WebPlatform::waitForVoice() {
    uint64_t before = sound_.ticksPlayed();
    for (;;) {
        now_ = Clock::now();
        sound_.catchUp(now_);
        std::optional<microseconds> tick = sound_.untilNextTick();
        if (!tick || sound_.ticksPlayed() != before) return;
        presentIfDue(true);
        takeTurn(std::max(millisOf(untilPresentDue(*tick)), 0.0));
    }
}

std::string WebPlatform::replayJson() const {
    if (!replaying()) return "";
    return "{\"status\": \"" + replayStatus() + "\", \"ticks\": " + std::to_string(replayTicks()) +
           ", \"gameMicros\": " + std::to_string(micros_) + "}";
}

std::unique_ptr<BackEnd> makeWebPlatform(ScoreStore& scores) { return std::make_unique<WebPlatform>(scores); }

void holdWebTaps(bool on) {
    if (livePlatform) livePlatform->holdTaps(on);
}

}  // namespace tumbrill

// The page's sound node: the next `count` samples of the voice, or null
// while no game runs.
extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* tumbrill_fill_audio(int count) {
    return tumbrill::livePlatform ? tumbrill::livePlatform->fillAudio(count) : nullptr;
}

// How the replay of watched games stands: {"status": the line the page
// shows, "ticks": how many of the games' ticks have been played,
// "gameMicros": the game's time of day}; "" while none plays.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrill_replay_json() {
    static std::string json;
    json = tumbrill::livePlatform ? tumbrill::livePlatform->replayJson() : "";
    return json.c_str();
}

// Whether the game waits for a typed key: the page's text field hands it
// the characters of a word one by one, as the game takes them.
extern "C" EMSCRIPTEN_KEEPALIVE int tumbrill_waits_for_key() {
    return tumbrill::livePlatform && tumbrill::livePlatform->waitedForKey() ? 1 : 0;
}
