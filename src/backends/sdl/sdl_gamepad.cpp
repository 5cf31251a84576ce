// SPDX-License-Identifier: MIT
#include "backends/sdl/sdl_gamepad.h"
#include "platform/translate.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tumbrill {
namespace {

// Where any key will do, any button gives the space bar.
bool anyKeyWillDo(Controls controls) { return controls == Controls::Demo || controls == Controls::AnyKey; }

// The D-pad button that the stick leans to, the stronger axis winning.
int stickButton(int x, int y) {
    if (std::abs(x) < SdlGamepads::DEAD_ZONE && std::abs(y) < SdlGamepads::DEAD_ZONE) return -1;
    if (std::abs(x) >= std::abs(y)) return x < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    return y < 0 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
}

}  // namespace

SdlGamepads::SdlGamepads(KeyPort& port, const Bindings& bindings) : port_(port), bindings_(bindings) {
    // The game pauses itself when the window loses the focus; where it may
    // not (a desktop without a window manager), the pad must still work.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "tumbrill: %s\n", fill("no gamepads ({1})", {SDL_GetError()}).c_str());
        return;
    }
    started_ = true;
    // Controllers already there arrive as SDL_CONTROLLERDEVICEADDED events.
}

// Without a controller, SDL would look for new ones (two descriptors of
// the system's device watchers) every time it takes in events; a look
// twice a second is soon enough for one being plugged in.
void SdlGamepads::watch(std::chrono::steady_clock::time_point now) {
    if (!started_) return;
    bool any = SDL_NumJoysticks() > 0;
    if (any != sdlWatches_) {
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, any ? "1" : "0");
        sdlWatches_ = any;
    }
    if (any || now < nextLook_) return;
    SDL_JoystickUpdate();
    nextLook_ = now + HOTPLUG_INTERVAL;
}

SdlGamepads::~SdlGamepads() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SdlGamepads::Change SdlGamepads::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
            if (!controller) break;
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (pads_.count(id)) {
                SDL_GameControllerClose(controller);  // opened twice; SDL counts the references
                break;
            }
            pads_[id].controller = controller;
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(event.cdevice.which);
            if (it == pads_.end()) break;
            for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) release(it->first, button);
            bool used = it->second.used;
            SDL_GameControllerClose(it->second.controller);
            pads_.erase(it);
            return used ? Change::Lost : Change::None;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            if (pads_.count(event.cbutton.which)) press(event.cbutton.which, event.cbutton.button);
            break;
        case SDL_CONTROLLERBUTTONUP:
            if (pads_.count(event.cbutton.which)) release(event.cbutton.which, event.cbutton.button);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            auto it = pads_.find(event.caxis.which);
            if (it == pads_.end()) break;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) it->second.stickX = event.caxis.value;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) it->second.stickY = event.caxis.value;
            moveStick(it->first, it->second);
            break;
        }
        default: break;
    }
    return Change::None;
}

// The stick is the D-pad: leaning it presses the button it leans to, and
// leaning elsewhere or letting go releases that one.
void SdlGamepads::moveStick(SDL_JoystickID id, Pad& pad) {
    int button = stickButton(pad.stickX, pad.stickY);
    if (button == pad.stick) return;
    if (pad.stick >= 0) release(id, pad.stick);
    pad.stick = button;
    if (button >= 0) press(id, button);
}

std::optional<ReplayKey> SdlGamepads::replayKeyOf(int button) const {
    for (const GameKey* command : bindings_.forButton(button, Controls::Play)) {
        if (command->name == "pause") return ReplayKey::Pause;
        if (command->name == "quit") return ReplayKey::Stop;
    }
    for (const GameKey* command : bindings_.forButton(button, Controls::Menu)) {
        if (command->name == "up") return ReplayKey::Faster;
        if (command->name == "down") return ReplayKey::Slower;
    }
    return std::nullopt;
}

bool SdlGamepads::takeReplayKey(ReplayKey& key) {
    if (replayKeys_.empty()) return false;
    key = replayKeys_.front();
    replayKeys_.pop_front();
    return true;
}

void SdlGamepads::press(SDL_JoystickID pad, int button) {
    pads_[pad].used = true;
    if (auto key = replaying_ ? replayKeyOf(button) : std::nullopt) {
        replayKeys_.push_back(*key);
        return;
    }

    std::vector<const KeyInfo*> keys;
    for (const GameKey* command : bindings_.forButton(button, controls_)) keys.push_back(command->key);
    if (keys.empty() && anyKeyWillDo(controls_)) keys.push_back(findKeyByName("Space"));
    if (keys.empty()) return;
    // Every command types its entry; the last one's code stands on the port.
    for (const KeyInfo* key : keys)
        if (auto stroke = plainKeyStroke(*key)) port_.type(*stroke);
    uint8_t code = keys.back()->makeCode;
    port_.put(code);
    held_[{pad, button}] = code;
}

void SdlGamepads::release(SDL_JoystickID pad, int button) {
    auto it = held_.find({pad, button});
    if (it == held_.end()) return;
    port_.put(static_cast<uint8_t>(it->second + 128));
    held_.erase(it);
}

void SdlGamepads::releaseAll() {
    for (const auto& [button, code] : held_) port_.put(static_cast<uint8_t>(code + 128));
    held_.clear();
    for (auto& [id, pad] : pads_) pad.stick = -1;
}

}  // namespace tumbrill
