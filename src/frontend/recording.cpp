// SPDX-License-Identifier: MIT
#include "frontend/recording.h"

#include "frontend/recording_file.h"

namespace tumbrill {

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
