// SPDX-License-Identifier: MIT
// The game's commands that keys and gamepad buttons can be bound to. Each
// command stands for one key of the PC keyboard and gives the game exactly
// what that key gives (its make code on the port, its entry in the key
// buffer), and only where the command means something.
#pragma once

#include <span>
#include <string_view>

#include "platform/host.h"
#include "platform/keys.h"

namespace tumbrill {

struct GameKey {
    std::string_view name;  // as the settings file names it
    const KeyInfo* key;     // the PC key it stands for
    unsigned where;         // the Controls it acts in, one bit each
    // Y and N answer prompts by the letter they type: a key or button may
    // answer and have a command as well.
    bool answer = false;
};

constexpr unsigned controlsBit(Controls controls) { return 1u << static_cast<unsigned>(controls); }

std::span<const GameKey> gameKeys();
const GameKey* findGameKey(std::string_view name);
bool actsIn(const GameKey& gameKey, Controls controls);
// Whether one key bound to both would mean two things at once.
bool clash(const GameKey& a, const GameKey& b);

}  // namespace tumbrill
