#include "input/keyboard.h"

namespace tumbrill {

int16_t readScanCode(Game& game) {
    int16_t value = game.platform.readPort();
    if (value > 215) return game.state.lastScanCode;
    game.state.lastScanCode = value;
    return value;
}

std::string readKey(Game& game) {
    KeyStroke key;
    if (!game.platform.takeKey(key)) return {};
    if (key.character != 0) return std::string(1, static_cast<char>(key.character));
    return std::string{'\0', static_cast<char>(key.scanCode)};
}

void drainKeyBuffer(Game& game) {
    while (!readKey(game).empty()) {
    }
}

void waitForAnyKey(Game& game) {
    while (readKey(game).empty()) {
    }
}

void waitForKeyRelease(Game& game) {
    do {
        drainKeyBuffer(game);
    } while (readScanCode(game) <= 100);
}

}  // namespace tumbrill
