// SPDX-License-Identifier: MIT
#include "platform/game_keys.h"

#include <algorithm>
#include <array>

namespace tumbrill {
namespace {

constexpr unsigned MENU = controlsBit(Controls::Menu);
constexpr unsigned PLAY = controlsBit(Controls::Play);
constexpr unsigned NAME_ENTRY = controlsBit(Controls::NameEntry);
constexpr unsigned YES_NO = controlsBit(Controls::YesNo);

// In play the quit prompt takes Y and N as well. They stand first: a button
// that answers and also has a command of play leaves that command's code on
// the port.
const std::array<GameKey, 12>& table() {
    static const std::array<GameKey, 12> keys = {{
        {"yes", findKeyByName("Y"), PLAY | YES_NO, true},
        {"no", findKeyByName("N"), PLAY | YES_NO, true},
        {"left", findKeyByName("Left"), PLAY | MENU},
        {"right", findKeyByName("Right"), PLAY | MENU},
        {"rotate", findKeyByName("Up"), PLAY},
        {"drop", findKeyByName("Down"), PLAY},
        {"pause", findKeyByName("P"), PLAY},
        {"quit", findKeyByName("Q"), PLAY},
        {"up", findKeyByName("Up"), MENU},
        {"down", findKeyByName("Down"), MENU},
        {"select", findKeyByName("Enter"), MENU},
        {"enter", findKeyByName("Enter"), NAME_ENTRY},
    }};
    return keys;
}

}  // namespace

std::span<const GameKey> gameKeys() { return table(); }

const GameKey* findGameKey(std::string_view name) {
    const auto& keys = table();
    auto it = std::find_if(keys.begin(), keys.end(), [&](const GameKey& k) { return k.name == name; });
    return it == keys.end() ? nullptr : &*it;
}

bool actsIn(const GameKey& gameKey, Controls controls) { return (gameKey.where & controlsBit(controls)) != 0; }

bool clash(const GameKey& a, const GameKey& b) { return &a != &b && (a.where & b.where) != 0 && a.answer == b.answer; }

}  // namespace tumbrill
