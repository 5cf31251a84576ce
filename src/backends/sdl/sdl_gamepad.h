// SPDX-License-Identifier: MIT
// Gamepads through SDL's game-controller API, as keys of the PC keyboard:
// each button gives what the key of its command gives. Controllers may come
// and go while the game runs.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "platform/host.h"
#include "platform/key_port.h"
#include "platform/replay_controls.h"

namespace tumbrill {

class SdlGamepads {
public:
    // How far the left stick must lean before it counts, of 32767: past
    // the drift of a worn stick.
    static constexpr int DEAD_ZONE = 12000;

    SdlGamepads(KeyPort& port, const Bindings& bindings);
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    enum class Change { None, Lost };
    // Takes a controller event; Lost when a controller that was in use went away.
    Change handle(const SDL_Event& event);

    // Looks for controllers plugged in, every HOTPLUG_INTERVAL while there
    // are none; with one there SDL watches them as the events come in.
    void watch(std::chrono::steady_clock::time_point now);
    static constexpr auto HOTPLUG_INTERVAL = std::chrono::milliseconds(500);

    void useControls(Controls controls) { controls_ = controls; }
    void releaseAll();

    // While recorded games play, the buttons of pause and quit and the
    // menu's up and down are the replay's controls (pause, stop, faster,
    // slower), taken here instead of reaching the port; any other button
    // is the game's, and stops the replay as any key does.
    void useReplay(bool on) { replaying_ = on; }
    bool takeReplayKey(ReplayKey& key);

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        int16_t stickX = 0, stickY = 0;
        int stick = -1;  // the D-pad button the stick leans to; -1: none
        bool used = false;
    };
    using Held = std::pair<SDL_JoystickID, int>;

    void press(SDL_JoystickID pad, int button);
    void release(SDL_JoystickID pad, int button);
    void moveStick(SDL_JoystickID id, Pad& pad);
    std::optional<ReplayKey> replayKeyOf(int button) const;

    KeyPort& port_;
    const Bindings& bindings_;
    Controls controls_ = Controls::Menu;
    bool started_ = false;
    bool sdlWatches_ = true;  // SDL looks at the controllers as it takes in events
    std::chrono::steady_clock::time_point nextLook_{};
    std::map<SDL_JoystickID, Pad> pads_;
    std::map<Held, uint8_t> held_;  // the make code each button down gave
    bool replaying_ = false;
    std::deque<ReplayKey> replayKeys_;  // pressed, not yet taken
};

}  // namespace tumbrill
