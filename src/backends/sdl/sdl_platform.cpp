// SPDX-License-Identifier: MIT
#include "backends/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "backends/sdl/display_loss.h"
#include "backends/sdl/focus_pause.h"
#include "backends/sdl/message_box.h"
#include "backends/sdl/sdl_gamepad.h"
#include "backends/sdl/sdl_keyboard.h"
#include "backends/sdl/sdl_screen.h"
#include "backends/sdl/sdl_sound.h"
#include "platform/close_signals.h"
#include "platform/crt_look.h"
#include "platform/key_port.h"
#include "platform/local_clock.h"
#include "platform/png_image.h"
#include "platform/polling_platform.h"
#include "platform/sharp_scaler.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The longest the voice's foreground wait goes without taking in events.
constexpr auto VOICE_WAIT = milliseconds(10);

// While paused the process only waits for events, and looks this often at
// the signals that end it.
constexpr int PAUSED_WAIT_MS = 250;

// The keys of a replay's controls, while recorded games play: the keys
// that pause a game (P, or those bound to pause) pause the replay too, and
// Escape leaves it, as any key of the game's does, even one pressed between
// two pieces, when the game does not look.
std::optional<ReplayKey> replayKeyOf(SDL_Keycode key, const Bindings& bindings) {
    for (const GameKey* command : bindings.forKey(key, Controls::Play))
        if (command->name == "pause") return ReplayKey::Pause;
    switch (key) {
        case SDLK_SPACE: return ReplayKey::Pause;
        case SDLK_RIGHT: return ReplayKey::Step;
        case SDLK_UP: return ReplayKey::Faster;
        case SDLK_DOWN: return ReplayKey::Slower;
        case SDLK_PAGEDOWN: return ReplayKey::Next;
        case SDLK_PAGEUP: return ReplayKey::Previous;
        case SDLK_HOME: return ReplayKey::Restart;
        case SDLK_ESCAPE: return ReplayKey::Stop;
        default: return std::nullopt;
    }
}

// The window's own keys while a replay plays: Alt+Enter and F12 act on the
// window alone, and the modifiers on the way to them are no one's, so that
// going fullscreen or taking a screenshot leaves the replay playing (as a
// key of the game's, they would end it).
std::optional<WindowKey> windowKeyInReplay(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_F12: return WindowKey::Screenshot;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (key.mod & KMOD_ALT) return WindowKey::ToggleFullscreen;
            return std::nullopt;
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return WindowKey::None;
        default: return std::nullopt;
    }
}

// Milliseconds to wait for `span`, rounded up so that the wait reaches its end.
int waitMillis(Clock::duration span) {
    auto ms = std::chrono::ceil<milliseconds>(span).count();
    return static_cast<int>(std::clamp<int64_t>(ms, 1, 1000));
}

// SDL itself, for as long as the platform lives.
struct SdlLibrary {
    SdlLibrary() {
        // Ctrl+C and SIGTERM are the program's own (close_signals.h).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_Init(0);
    }
    ~SdlLibrary() { SDL_Quit(); }
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;
};

class SdlPlatform final : public PollingPlatform {
public:
    explicit SdlPlatform(const SdlOptions& options)
        : bindings_(options.bindings),
          screen_(options),
          sound_(options.mute, options.volume),
          pause_(options.pauseOnFocusLoss),
          saveOptions_(options.saveOptions),
          screenshotFolder_(options.screenshotFolder),
          screenshot4x3_(options.screenshot4x3),
          crtLook_(options.crtLook) {
        port_.holdTaps(options.responsive);
        options_.keys = options.playKeys;
        options_.responsive = options.responsive;
        options_.volume = options.volume;
        options_.mute = options.mute;
        options_.integerScaling = options.integerScaling;
        options_.fullscreen = options.fullscreen;
        options_.pauseOnFocusLoss = options.pauseOnFocusLoss;
        options_.crtLook = options.crtLook;
        options_.markedPieces = options.markedPieces;
        options_.reduceFlashing = options.reduceFlashing;
        micros_ = gameMicrosOfDay();
        if (!sound_.problem().empty()) warn(sound_.problem());
    }

    void enterGraphicsMode() override { screen_.show(); }
    void enterTextMode() override { screen_.hide(); }

    bool queueNote(const Note& note) override { return sound_.queue(note); }

    void waitForVoice() override;

    void warn(const std::string& message) override {
        Host::warn(message);
        screen_.showNote(message, Clock::now());
    }

    void warnAll(const std::vector<std::string>& messages) override {
        if (messages.empty()) return;
        for (const std::string& message : messages) Host::warn(message);
        std::string note = messages.size() == 1
                               ? messages.front()
                               : std::to_string(messages.size()) + " problems, the first: " + messages.front();
        screen_.showNote(note, Clock::now());
    }

    void tellFatal(const std::string& message, const std::string& advice) override { showFatalError(message, advice); }

    void useControls(Controls controls) override {
        port_.useControls(controls);
        keyboard_.useControls(controls);
        gamepads_.useControls(controls);
        endReplayUnlessDemo(controls);
    }

private:
    bool takeIn() override;
    bool waitForEvent(Clock::duration span) override;
    uint8_t portNow() override { return port_.read(); }
    bool portHoldsMore() const override { return port_.holdsMore(); }
    bool takeBufferedKey(KeyStroke& key) override { return port_.take(key); }
    VoiceProgress voiceNow() const override { return sound_.progress(); }
    uint64_t ticksPlayed() const override { return sound_.ticksPlayed(); }
    std::optional<microseconds> untilNextTick() const override { return sound_.untilNextTick(); }
    Clock::duration untilOwnWork() const override;
    bool needsPresent() const override { return screen_.needsPresent(video); }
    Clock::duration frameInterval() const override { return screen_.frameInterval(); }
    void present() override { screen_.present(video); }
    void holdVoice(bool held, Clock::time_point now) override { held ? sound_.pause(now) : sound_.resume(now); }
    void showReplay(const std::string& status) override { screen_.showStatus(status); }
    int64_t realMicrosOfDay() override;

    void waitWhilePaused();
    void actOnWindow(WindowKey key);
    void showOptions();
    void useChoices(const OptionChoices& choices);
    bool takeInEvents();
    void handle(const SDL_Event& event);
    // A controller's event; while recorded games play, its replay controls act.
    SdlGamepads::Change handleGamepad(const SDL_Event& event);
    void saveScreenshot(const VideoMemory& picture);

    SdlLibrary library_;
    Bindings bindings_;
    SdlScreen screen_;
    DisplayLossWatch displayLoss_{[this] {
        if (saveBeforeLoss) saveBeforeLoss();
    }};
    SdlSound sound_;
    KeyPort port_;
    SdlKeyboard keyboard_{port_, bindings_};
    SdlGamepads gamepads_{port_, bindings_};
    FocusPause pause_;
    // The options screen's choices as the settings file has them now, and
    // where saved ones go (nowhere without a settings file to write).
    OptionChoices options_;
    std::function<std::string(const OptionChoices&, const OptionChoices&)> saveOptions_;
    bool closeRequested_ = false;
    std::string screenshotFolder_;
    bool screenshot4x3_;
    bool crtLook_;              // the 4:3 screenshot takes the CRT look too
    int64_t pausedMicros_ = 0;  // how long the game was paused, all told
    bool swallowText_ = false;  // the text of a replay's control key is no one's
    int64_t eventsStep_ = -1;   // the clock step at which events were last taken in
};

// Events come in once a clock step while the game is busy, and with every
// rest (which ends as soon as one comes): the game looks at its keys no more
// often than that.
bool SdlPlatform::takeIn() {
    now_ = Clock::now();
    micros_ = gameMicrosOfDay();
    bool changed = stepAt(micros_) != eventsStep_ && takeInEvents();
    if (closeSignalled()) throw CloseRequested{};
    sound_.catchUp(now_);
    screen_.passTime(now_);
    micros_ = gameMicrosOfDay();
    tellReplay();
    return changed;
}

// The close signals are looked at as often as in a pause of the window's.
Clock::duration SdlPlatform::untilOwnWork() const {
    Clock::time_point due = now_ + milliseconds(PAUSED_WAIT_MS);
    for (auto at : {sound_.letGoDue(), screen_.nextTimeDue()})
        if (at) due = std::min(due, *at);
    return due - now_;
}

bool SdlPlatform::waitForEvent(Clock::duration span) {
    SDL_Event event;
    bool came = SDL_WaitEventTimeout(&event, waitMillis(span)) != 0;
    now_ = Clock::now();
    if (!came) {
        // The wait took in the events as it ended, and there were none.
        eventsStep_ = stepAt(gameMicrosOfDay());
        return false;
    }
    handle(event);
    takeInEvents();
    return true;
}

bool SdlPlatform::takeInEvents() {
    eventsStep_ = stepAt(gameMicrosOfDay());
    gamepads_.watch(now_);
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
        any = true;
    }
    if (closeRequested_) {
        closeRequested_ = false;
        throw CloseRequested{};
    }
    if (pause_.paused()) waitWhilePaused();
    return any;
}

// The game's clock runs on the real one less the time it was paused, so
// that it goes on after a pause from where it stopped.
int64_t SdlPlatform::realMicrosOfDay() { return microsOfDay() - pausedMicros_; }

// Nothing the game can see moves while it is paused: it stays inside this
// poll, its clock and the voice stand still, and the process waits for
// events. Keys held when the pause began may have come up unseen.
void SdlPlatform::waitWhilePaused() {
    Clock::time_point start = Clock::now();
    // A paused replay holds the voice already, and goes on holding it
    // after this pause, until the replay itself goes on.
    if (!replayPaused()) sound_.pause(start);
    screen_.showPaused(true);
    holdReplay(true);
    while (pause_.paused()) {
        now_ = Clock::now();
        presentIfDue(true);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, PAUSED_WAIT_MS)) handle(event);
        sound_.catchUp(Clock::now());
        if (closeSignalled()) closeRequested_ = true;
        if (closeRequested_) {
            closeRequested_ = false;
            throw CloseRequested{};
        }
    }
    now_ = Clock::now();
    pausedMicros_ += std::chrono::duration_cast<microseconds>(now_ - start).count();
    if (!replayPaused()) sound_.resume(now_);
    screen_.showPaused(false);
    holdReplay(false);
    keyboard_.releaseAll();
    gamepads_.releaseAll();
    micros_ = gameMicrosOfDay();
}

namespace {

OptionKey optionKeyOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_UP: return OptionKey::Up;
        case SDLK_DOWN: return OptionKey::Down;
        case SDLK_LEFT: return OptionKey::Left;
        case SDLK_RIGHT: return OptionKey::Right;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return OptionKey::Enter;
        case SDLK_ESCAPE: return OptionKey::Escape;
        default: return OptionKey::Other;
    }
}

}  // namespace

// The options screen over the game, whose clock stands still meanwhile as
// in a pause. Saved choices go into the settings file and count at once;
// leaving without saving changes nothing.
void SdlPlatform::showOptions() {
    Clock::time_point start = Clock::now();
    sound_.pause(start);
    options_.fullscreen = screen_.fullscreen();
    OptionsScreen screen(options_, bindings_);
    VideoMemory shown = video;
    bool leave = false;
    while (!leave) {
        screen.draw(shown);
        screen_.present(shown);
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, PAUSED_WAIT_MS)) {
            if (closeSignalled()) break;
            continue;
        }
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            closeRequested_ = true;
            break;
        }
        if (event.type == SDL_WINDOWEVENT) screen_.windowEvent(event.window);
        if (event.type != SDL_KEYDOWN || event.key.repeat) continue;
        SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_F12) {  // a picture of the options screen
            saveScreenshot(shown);
            continue;
        }
        switch (screen.press(optionKeyOf(key), SDL_GetKeyName(key))) {
            case OptionsOutcome::Stay: break;
            case OptionsOutcome::Leave: leave = true; break;
            case OptionsOutcome::Save: {
                // Keys that would clash with the others bound in the file
                // are refused before anything is written.
                Bindings bindings = bindings_;
                std::string problem = rebind(bindings, options_, screen.choices());
                if (problem.empty())
                    problem = saveOptions_ ? saveOptions_(options_, screen.choices())
                                           : "no settings file to write the options into";
                if (!problem.empty()) {
                    screen.tell(problem);
                    break;
                }
                bindings_ = std::move(bindings);
                screen_.showNote("Options saved", Clock::now());
                useChoices(screen.choices());
                leave = true;
                break;
            }
        }
    }
    now_ = Clock::now();
    pausedMicros_ += std::chrono::duration_cast<microseconds>(now_ - start).count();
    sound_.resume(now_);
    keyboard_.releaseAll();
    gamepads_.releaseAll();
    micros_ = gameMicrosOfDay();
    screen_.present(video);
}

// The saved choices in the running window: the voice from its next sample,
// the painter from its next paint, the keys from the next key (those held
// now are let go as the screen closes), the pause from the next loss of the
// focus, and the game's own from its next drawing.
void SdlPlatform::useChoices(const OptionChoices& choices) {
    if (choices.fullscreen != options_.fullscreen) screen_.toggleFullscreen();
    sound_.setVolume(choices.volume);
    sound_.setMute(choices.mute, Clock::now());
    if (options_.mute && !choices.mute && !sound_.problem().empty()) warn(sound_.problem());
    screen_.useScaling(choices.integerScaling, choices.crtLook);
    crtLook_ = choices.crtLook;
    if (choices.responsive != options_.responsive) port_.holdTaps(choices.responsive);
    pause_.enable(choices.pauseOnFocusLoss);
    options_ = choices;
    if (gameChoicesSaved) gameChoicesSaved({choices.responsive, choices.markedPieces, choices.reduceFlashing});
}

void SdlPlatform::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: closeRequested_ = true; break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: pause_.focusGained(); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED: pause_.focusLost(); break;
                default: break;
            }
            screen_.windowEvent(event.window);
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_F1 && !event.key.repeat) {
                showOptions();
                break;
            }
            if (pause_.waitingForPlayer()) {
                pause_.playerBack();  // the key that ends the pause is not the game's
                break;
            }
            if (auto key = replayKeyOf(event.key.keysym.sym, bindings_); key && replaying()) {
                if (!event.key.repeat) pressReplay(*key);
                swallowText_ = true;
                break;
            }
            if (auto key = replaying() ? windowKeyInReplay(event.key.keysym) : std::nullopt) {
                if (!event.key.repeat) actOnWindow(*key);
                break;
            }
            actOnWindow(keyboard_.keyDown(event.key.keysym, event.key.repeat != 0));
            break;
        case SDL_KEYUP:
            // While a replay plays, only a key given to the game goes up on
            // the port: the replay's and the window's keys never went down
            // there, nor did one pressed before the window had the keyboard.
            if (replaying() && !keyboard_.holds(event.key.keysym)) break;
            keyboard_.keyUp(event.key.keysym);
            break;
        case SDL_MOUSEMOTION: screen_.pointerMoved(Clock::now()); break;
        case SDL_TEXTINPUT:
            if (std::exchange(swallowText_, false)) break;
            keyboard_.textInput(event.text.text);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: screen_.renderReset(); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERDEVICEADDED:
            if (pause_.waitingForPlayer()) {
                pause_.playerBack();
                if (event.type == SDL_CONTROLLERBUTTONDOWN) break;
            }
            handleGamepad(event);
            break;
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERDEVICEREMOVED:
            if (handleGamepad(event) == SdlGamepads::Change::Lost) pause_.gamepadLost();
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (!event.adevice.iscapture) sound_.deviceRemoved(event.adevice.which);
            break;
        default: break;
    }
}

SdlGamepads::Change SdlPlatform::handleGamepad(const SDL_Event& event) {
    gamepads_.useReplay(replaying());
    SdlGamepads::Change change = gamepads_.handle(event);
    for (ReplayKey key; gamepads_.takeReplayKey(key);) pressReplay(key);
    return change;
}

void SdlPlatform::actOnWindow(WindowKey key) {
    switch (key) {
        case WindowKey::ToggleFullscreen: screen_.toggleFullscreen(); break;
        case WindowKey::Screenshot: saveScreenshot(video); break;
        case WindowKey::None: break;
    }
}

// Waits until the voice has played a tick. Events come in once a clock
// step here too: on a card the voice moves a buffer (10 ms) at a time, and
// music that fills the queue calls this for every buffer.
void SdlPlatform::waitForVoice() {
    uint64_t before = sound_.ticksPlayed();
    for (;;) {
        now_ = Clock::now();
        // While a replay is paused its clock stands still, and the key that
        // ends the pause must come in all the same.
        if (replayPaused() || stepAt(gameMicrosOfDay()) != eventsStep_) takeInEvents();
        if (closeSignalled()) throw CloseRequested{};
        sound_.catchUp(now_);
        std::optional<microseconds> tick = sound_.untilNextTick();
        if (!tick || sound_.ticksPlayed() != before) return;
        presentIfDue(true);
        // On the sound card the voice moves a buffer at a time, so the wait
        // is for the card; without one the next tick is due at a known time.
        Clock::duration wait = sound_.onDevice() ? Clock::duration(VOICE_WAIT) : Clock::duration(*tick);
        wait = untilPresentDue(wait);
        if (sound_.onDevice()) {
            sound_.waitForTick(milliseconds(waitMillis(wait)));
        } else {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, waitMillis(wait))) handle(event);
        }
    }
}

// The picture under the first free name tumbrill-NNNN.png in the folder,
// made when first needed; the title tells the name, or why it failed. The
// picture is the screen's 320 x 200, or its 4:3 copy as the window shows it.
void SdlPlatform::saveScreenshot(const VideoMemory& picture) {
    std::vector<uint8_t> copy = screenshot4x3_ ? sharpCopy(picture) : std::vector<uint8_t>();
    if (screenshot4x3_ && crtLook_)
        CrtLook(SHARP_COPY_WIDTH, SHARP_COPY_HEIGHT)
            .apply(copy.data(), SHARP_COPY_WIDTH * 3, 3, 0, SHARP_COPY_HEIGHT - 1);
    std::error_code made;
    std::filesystem::create_directories(screenshotFolder_, made);
    std::string error = fill("no free name tumbrill-NNNN.png left in {1}", {screenshotFolder_});
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "tumbrill-%04d.png", n);
        std::string path = screenshotFolder_ + "/" + name;
        NewPng result = screenshot4x3_ ? writeNewRgbPng(path, SHARP_COPY_WIDTH, SHARP_COPY_HEIGHT, copy, error)
                                       : writeNewScreenPng(path, picture, error);
        if (result == NewPng::NameTaken) continue;
        if (result == NewPng::Written) {
            std::fprintf(stderr, "tumbrill: %s\n", fill("saved {1}/{2}", {screenshotFolder_, name}).c_str());
            screen_.showNote(std::string("Saved ") + name, Clock::now());
            return;
        }
        break;
    }
    outputs.failed(fill("screenshot: {1}", {error}));
}

}  // namespace

std::unique_ptr<BackEnd> makeSdlPlatform(const SdlOptions& options) { return std::make_unique<SdlPlatform>(options); }

}  // namespace tumbrill
