// SPDX-License-Identifier: MIT
#include "frontend/game_over.h"

#include <algorithm>
#include <string>

#include "display/big_text.h"
#include "display/playfield.h"
#include "display/screen.h"
#include "engine/board.h"
#include "engine/trace.h"
#include "frontend/high_scores.h"
#include "frontend/score_file.h"
#include "input/clock.h"
#include "input/keyboard.h"
#include "platform/host.h"

namespace tumbrill {
namespace {

// The new score under the name, padded with spaces, put in at its rank; it
// waits among the unsaved entries until a save has it on the disk.
void insertEntry(Game& game, const std::string& name) {
    HighScoreEntry entry{};
    entry.name.fill(' ');
    std::copy_n(name.begin(), std::min<size_t>(name.size(), NAME_LENGTH), entry.name.begin());
    setEntryScore(entry, game.state.score);
    insertHighScore(game.highScores, entry);
    game.unsavedEntries.push_back(entry);
}

// The rank the newest entry holds now: after a save that took in what
// another copy of the game saved meanwhile, it may stand elsewhere (or have
// dropped out, 0). An equal entry never stands above it.
int16_t rankOfNewestEntry(const Game& game, const HighScoreEntry& entry) {
    const auto& entries = game.highScores.entries;
    for (int rank = 1; rank <= HIGH_SCORE_RANKS; ++rank) {
        const HighScoreEntry& e = entries[rank - 1];
        if (e.name == entry.name && e.scoreBytes == entry.scoreBytes) return static_cast<int16_t>(rank);
    }
    return 0;
}

// Y or N in either case; every other key is ignored.
std::string readYesNo(Game& game) {
    for (;;) {
        std::string key = waitForKey(game);
        for (char& c : key) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        if (key == "Y" || key == "N") return key;
    }
}

}  // namespace

void saveWithTheNameBeingEntered(Game& game) {
    if (game.nameBeingEntered) {
        std::string name = *game.nameBeingEntered;
        game.nameBeingEntered = nullptr;
        insertEntry(game, name);
    }
    saveHighScores(game);
}

NextStep runGameOver(Game& game) {
    traceScreen(game, "game over");
    fillBoard(game, COVERED_CELL);
    drawBoard(game);
    drawBigText(game, "GAME OVER", 120, 90, 1, 3, 0, 15);

    bool entered = false;
    if (qualifyingRank(game.highScores, game.state.score) != 0) {
        drawBigText(game, "High Score!", 120, 120, 1, 1, 0, 15);
        setTextColour(game, 15);
        drawWellFrame(game);
        std::string name;
        game.host.useControls(Controls::NameEntry);
        game.nameBeingEntered = &name;
        try {
            editName(game, "Enter your name:", name, 17, 10, NAME_LENGTH);
            game.nameBeingEntered = nullptr;
        } catch (...) {
            game.nameBeingEntered = nullptr;
            // The program is being left while the name is typed (the window
            // closed, Ctrl+C, SIGTERM, a headless run out of time): the score
            // is kept under the name typed so far, and shutdown saves it.
            insertEntry(game, name);
            throw;
        }
        insertEntry(game, name);
        // On the disk at once, whatever ends the program later.
        HighScoreEntry newest = game.unsavedEntries.back();
        saveHighScoresAfterEntry(game);
        showHighScores(game, rankOfNewestEntry(game, newest));
        entered = true;
    }

    drawBigText(game, "Play Again? Y/N", 98, 160, 1, 1, 0, 15);
    if (entered) {
        drawBigText(game, "High Scores:", 70, 20, 2, 1, 0, 15);
        drawTileBorder(game);
    } else {
        drawWellFrame(game);
    }
    game.host.useControls(Controls::YesNo);
    // The wait empties the key buffer: only a key pressed after it answers.
    timedWait(game, 0.5f);
    const NextStep result = readYesNo(game) == "Y" ? NextStep::PlayAgain : NextStep::BackToMenu;
    drawBoard(game);
    return result;
}

void editName(Game& game, std::string_view prompt, std::string& name, int row, int column, int maxLength) {
    const int colour = game.text.colour;
    const std::string line(prompt);
    printAt(game, row, column, line + name + "_", colour, false);
    for (;;) {
        drainKeyBuffer(game);
        std::string key = waitForKey(game);
        if (key == "\r") break;
        if (key == "\b" && !name.empty()) name.pop_back();
        bool accepted = key.size() == 1 && key != "\b" && key != "\x1b" && key != "_" && key != "\t";
        if (accepted && name.size() < static_cast<size_t>(maxLength)) name += key;
        // The blank after the cursor wipes what a Backspace left behind.
        printAt(game, row, column, line + name + "_ ", colour, false);
    }
    printAt(game, row, column + static_cast<int>(line.size() + name.size()), " ", colour, false);
}

}  // namespace tumbrill
