// SPDX-License-Identifier: MIT
#include "frontend/high_scores.h"

#include <cstdio>
#include <string>

#include "display/big_text.h"
#include "display/game_screen.h"
#include "display/screen.h"
#include "engine/trace.h"
#include "input/keyboard.h"
#include "platform/host.h"

namespace tumbrill {
namespace {

// A blank or a minus, then the digits.
std::string scoreText(int32_t score) {
    // Widened first, because negating the lowest int32_t would overflow; -2147483648 then takes 12
    // of the 16 bytes, terminating zero included.
    int64_t value = score;
    char text[16];
    std::snprintf(text, sizeof text, "%c%lld", value < 0 ? '-' : ' ',
                  static_cast<long long>(value < 0 ? -value : value));
    return text;
}

}  // namespace

void drawTileBorder(Game& game) {
    // Steps of 16 from 0 through 320 give 21 tiles in each row.
    for (int x = 0; x <= 320; x += 16) {
        drawBorderTile(game, x, 0);
        drawBorderTile(game, x, 187);
    }
}

void showHighScores(Game& game, int16_t highlightRank) {
    traceScreen(game, "high scores");
    game.host.useControls(Controls::AnyKey);
    // Drawn unseen, then shown all at once.
    blankPalette(game);
    fillBox(game, 0, 0, to(319, 199), 32);
    for (int rank = 1; rank <= HIGH_SCORE_RANKS; ++rank) {
        const HighScoreEntry& entry = game.highScores.entries[rank - 1];
        auto y = static_cast<int16_t>(40 + 10 * rank);
        // Ranks start at 1, so a highlightRank of 0 matches none and every line gets colour 15.
        int colour = rank == highlightRank ? 11 : 15;
        char label[8];
        std::snprintf(label, sizeof label, " %d.", rank);
        drawBigText(game, label, 60, y, 1, 1, 0, colour);
        // Taken by its bounds: insertEntry in game_over.cpp pads the array with spaces and adds no
        // terminating zero.
        std::string line(entry.name.begin(), entry.name.end());
        line.append(".....").append(scoreText(entryScore(entry)));
        drawBigText(game, line, 95, y, 1, 1, 0, colour);
    }
    drawBigText(game, "High Scores:", 70, 20, 2, 1, 0, 15);
    drawTileBorder(game);
    // Has to come before the wait, or the player would face a blank screen until a key is pressed.
    restorePalette(game);
    waitForAnyKey(game);
}

}  // namespace tumbrill
