// SPDX-License-Identifier: MIT
#include "engine/recording.h"

namespace tumbrill {

std::string gameHeaderLine(int16_t startLevel, uint32_t seed, uint64_t drawn) {
    return std::string(RECORDING_FORMAT_NAME) + " " + std::to_string(RECORDING_FORMAT_VERSION) + " start-level " +
           std::to_string(startLevel) + " seed " + std::to_string(seed) + " drawn " + std::to_string(drawn) + "\n";
}

std::string tickLine(int16_t scanCode, int16_t currentPiece, int16_t nextPiece) {
    return std::to_string(scanCode) + " " + std::to_string(currentPiece) + " " + std::to_string(nextPiece) + "\n";
}

// Each line goes to disk as soon as it is written, so that a game cut short
// by a closed window is kept up to its last tick. The header is written
// before the game draws its first piece.
void recordGameStart(Game& game) {
    if (game.recording)
        game.recording->writeLine(gameHeaderLine(game.state.startLevel, game.random.seedValue(), game.random.drawn()));
}

void recordTick(Game& game, int16_t key) {
    if (game.recording) game.recording->writeLine(tickLine(key, game.state.currentPiece, game.state.nextPiece));
}

}  // namespace tumbrill
