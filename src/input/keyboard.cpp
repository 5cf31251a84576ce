// SPDX-License-Identifier: MIT
#include "input/keyboard.h"

namespace tumbrill {
namespace {

// Make codes of the keys the game knows run to 87, their release codes from
// 129: a code above this is a release.
constexpr int16_t HIGHEST_HELD_CODE = 100;

}  // namespace

int16_t readScanCode(Game& game) {
    int16_t value = game.machine.readPort();
    if (value > HIGHEST_ACCEPTED_CODE) return game.state.lastScanCode;
    game.state.lastScanCode = value;
    return value;
}

std::string readKey(Game& game) {
    KeyStroke key;
    if (!game.machine.takeKey(key)) return {};
    if (key.character != 0) return std::string(1, static_cast<char>(key.character));
    return std::string{'\0', static_cast<char>(key.scanCode)};
}

void drainKeyBuffer(Game& game) {
    while (!readKey(game).empty()) {}
}

std::string waitForKey(Game& game) {
    WaitingLoop waiting(game.machine);
    std::string key;
    while ((key = readKey(game)).empty()) {}
    return key;
}

void waitForAnyKey(Game& game) { waitForKey(game); }

void waitForKeyRelease(Game& game) {
    WaitingLoop waiting(game.machine);
    do {
        drainKeyBuffer(game);
    } while (readScanCode(game) <= HIGHEST_HELD_CODE);
}

}  // namespace tumbrill
