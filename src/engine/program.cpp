// SPDX-License-Identifier: MIT
#include "engine/program.h"

#include "display/screen.h"
#include "engine/board.h"
#include "engine/line_clear.h"
#include "engine/recording.h"
#include "engine/trace.h"
#include "engine/turn_loop.h"
#include "frontend/demo.h"
#include "frontend/game_over.h"
#include "frontend/score_file.h"
#include "frontend/title_menu.h"
#include "input/clock.h"
#include "platform/host.h"

namespace tumbrill {

// Sets the run up once, then alternates between the title menu and games until Exit is chosen. The
// inner loop starts game after game at the same start level, and a quit or the game-over screen
// can lead back to the menu. The outer loop has no exit of its own: shutdown leaves it by throwing
// ProgramExit.
void initialise(Game& game) {
    setGraphicsMode(game);
    game.random.seed(bitsOfReading(readClock(game)));
    clearScreen(game);
    loadShapes(game);
    loadDemoStream(game);
    loadHighScores(game);
    fillBoard(game, EMPTY_CELL);
}

void runMainLoop(Game& game) {
    GameState& s = game.state;
    for (;;) {
        MenuChoice choice = runTitleMenu(game);
        game.onlyWatching = false;  // a player chose
        if (choice == MenuChoice::Exit) shutdown(game);
        for (;;) {
            // startGame leaves these two alone, so every replay resets them here: start level 5
            // gives a delay of 15 - 5 = 10 ticks.
            s.level = s.startLevel;
            s.dropDelay = dropDelayFor(s.startLevel);
            traceScreen(game, "game");
            game.host.useControls(Controls::Play);
            recordGameStart(game);
            startGame(game);
            if (playGame(game) == GameEnd::Quit) break;
            game.host.gameOver();
            if (runGameOver(game) == NextStep::BackToMenu) break;
        }
    }
}

void shutdown(Game& game, int status) {
    // Comes before the save, so that the display is already back in text mode if saving throws.
    restoreTextMode(game);
    if (!game.onlyWatching) saveHighScores(game);
    throw ProgramExit{status};
}

void takeChoices(Game& game, const GameChoices& choices) {
    game.responsive = choices.responsive;
    // Must compare before the next line overwrites the old setting.
    if (choices.markedPieces != game.markedPieces) game.drawnBoard.valid = false;
    game.markedPieces = choices.markedPieces;
    game.reduceFlashing = choices.reduceFlashing;
}

}  // namespace tumbrill
