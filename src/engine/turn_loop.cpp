// SPDX-License-Identifier: MIT
#include "engine/turn_loop.h"

#include <cctype>
#include <string>

#include "display/big_text.h"
#include "display/game_screen.h"
#include "display/music.h"
#include "display/playfield.h"
#include "engine/board.h"
#include "engine/line_clear.h"
#include "engine/recording.h"
#include "engine/trace.h"
#include "input/clock.h"
#include "input/keyboard.h"
#include "platform/scan_codes.h"

namespace tumbrill {
namespace {

// Runs one game as nested loops: playGame brings in a piece, then repeats ticks of draw, read key,
// act and count gravity until it lands. The falling piece is stamped into the same board as the
// landed blocks, so each fit test first takes it out and it must be stamped back before the well
// is drawn. currentPiece falls while nextPiece waits in the preview. Position, rotation and
// gravityCount in the game state link the steps, and TickEnd carries a landing or a quit back up.
std::string upperCase(std::string key) {
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// In responsive play a move shows at once, not only at the next tick's
// drawing. It changes the picture alone: nothing the tick does waits on it.
void showMove(Game& game) {
    if (game.responsive) drawBoard(game);
}

// Shows a prompt over the well without the falling piece and waits for one
// of the typed answers, with the newest key released before and after.
std::string askOverWell(Game& game, const char* prompt, int16_t x, const char* answers) {
    game.prompt = prompt;
    erasePiece(game);
    drawBoard(game);
    drawBigText(game, prompt, x, 100, 1, 1, 0, 15);
    drawWellFrame(game);
    waitForKeyRelease(game);
    std::string answer;
    do {
        // Upper-casing lets "y" match "Y". Keys that give an empty or longer string are refused,
        // and so is any character outside the answers.
        answer = upperCase(waitForKey(game));
    } while (answer.size() != 1 || std::string_view(answers).find(answer[0]) == std::string_view::npos);
    game.prompt = nullptr;
    waitForKeyRelease(game);
    return answer;
}

TickEnd moveSideways(Game& game, int16_t dx) {
    GameState& s = game.state;
    if (pieceFits(game, static_cast<int16_t>(s.pieceX + dx), s.pieceY, s.rotation))
        s.pieceX = static_cast<int16_t>(s.pieceX + dx);
    // Needed even when the move is blocked, because pieceFits has already taken the piece out of
    // the well.
    stampPiece(game);
    if (gravityStep(game)) return TickEnd::Landed;
    showMove(game);
    timedWait(game, 0.01f);
    return TickEnd::Continue;
}

TickEnd rotate(Game& game) {
    GameState& s = game.state;
    int16_t candidate = s.rotation == 4 ? 1 : static_cast<int16_t>(s.rotation + 1);
    if (pieceFits(game, s.pieceX, s.pieceY, candidate)) {
        s.rotation = candidate;
        playMusic(game, TUNE_ROTATE);
    }
    // A rotation key counts gravity twice here and once more in finishTick, so a tick with no fall
    // or landing adds 3 to gravityCount, against 2 for a sideways move and 1 for no key. A refused
    // rotation costs the same.
    if (gravityStep(game)) return TickEnd::Landed;
    stampPiece(game);
    if (gravityStep(game)) return TickEnd::Landed;
    showMove(game);
    timedWait(game, 0.1f);
    return TickEnd::Continue;
}

TickEnd softDrop(Game& game) {
    GameState& s = game.state;
    erasePiece(game);
    // Landing here leaves the piece out of the well; landPiece stamps it back.
    if (!pieceFits(game, s.pieceX, static_cast<int16_t>(s.pieceY + 1), s.rotation)) return TickEnd::Landed;
    s.pieceY = static_cast<int16_t>(s.pieceY + 1);
    stampPiece(game);
    return TickEnd::Continue;
}

}  // namespace

void placeNewPiece(Game& game) {
    GameState& s = game.state;
    s.pieceX = 3;
    s.pieceY = -1;
    s.rotation = 1;
    s.gravityCount = 0;
}

void chooseNextPiece(Game& game) {
    GameState& s = game.state;
    // previousDraw is not reset between games, so a new game's first piece also differs from the
    // last one drawn before it.
    s.nextPiece = drawPiece(game.random, s.previousDraw);
    s.previousDraw = s.nextPiece;
    placeNewPiece(game);
}

void startGame(Game& game) {
    GameState& s = game.state;
    s.score = 0;
    s.totalLines = 0;
    s.linesSinceLevel = 0;
    chooseNextPiece(game);
    // playGame draws again before the first tick, so this draw falls first and the second is
    // previewed: draws of 4 and then 2 make 4 fall with 2 shown as next.
    s.currentPiece = s.nextPiece;
    fillBoard(game, EMPTY_CELL);
    drawGameScreen(game);
}

bool gravityStep(Game& game) {
    GameState& s = game.state;
    bool landed = false;
    s.gravityCount = static_cast<int16_t>(s.gravityCount + 1);
    // With a dropDelay of 15, fourteen calls only count and the fifteenth tries to move the piece
    // down one row. If the row below is blocked, the piece stays where it is and is stamped there.
    if (s.gravityCount >= s.dropDelay) {
        s.gravityCount = 0;
        if (pieceFits(game, s.pieceX, static_cast<int16_t>(s.pieceY + 1), s.rotation))
            s.pieceY = static_cast<int16_t>(s.pieceY + 1);
        else landed = true;
        stampPiece(game);
    }
    return landed;
}

TickEnd finishTick(Game& game, int16_t key, Prompts prompts) {
    traceTick(game, key);
    TickEnd end = TickEnd::Continue;
    switch (key) {
        case SCAN_LEFT: end = moveSideways(game, -1); break;
        case SCAN_RIGHT: end = moveSideways(game, +1); break;
        case SCAN_UP: end = rotate(game); break;
        case SCAN_DOWN: end = softDrop(game); break;
        case SCAN_P:
            if (prompts == Prompts::Allowed) askOverWell(game, "*PAUSED*", 125, "P");
            break;
        case SCAN_Q:
            // The check on prompts comes first, so with Prompts::Ignored the key opens no question
            // and the tick goes on as if no key had been pressed.
            if (prompts == Prompts::Allowed && askOverWell(game, "Quit? Y/N", 120, "YN") == "Y") return TickEnd::Quit;
            break;
        default: break;
    }
    // A landing skips the wait and the last gravity count, which could otherwise move a piece that
    // has already landed.
    if (end != TickEnd::Continue) return end;
    timedWait(game, 0.01f);
    // A soft drop has already moved the piece a row, so it leaves gravityCount alone.
    if (key != SCAN_DOWN && gravityStep(game)) return TickEnd::Landed;
    return TickEnd::Continue;
}

void landPiece(Game& game) {
    traceLanding(game);
    addScore(game, countPieceCells(game));
    // After a soft drop the piece is still out of the well, and the row check in clearFullLines
    // reads the board, so its cells must be back first.
    stampPiece(game);
    drawBoard(game);
    playMusic(game, TUNE_LAND);
    clearFullLines(game);
    drawStats(game);
}

GameEnd playGame(Game& game) {
    GameState& s = game.state;
    for (;;) {
        chooseNextPiece(game);
        drawNextPreview(game);
        // Tests all seven shapes, so the game can end even where the current piece alone would
        // fit.
        if (!spawnAreaClear(game, s.pieceX, s.pieceY, s.rotation)) return GameEnd::Over;
        timedWait(game, 0.2f);
        TickEnd end;
        do {
            stampPiece(game);
            drawBoard(game);
            drainKeyBuffer(game);
            int16_t key = readScanCode(game);
            end = finishTick(game, key, Prompts::Allowed);
            if (end == TickEnd::Quit) return GameEnd::Quit;
            // Comes after the quit check, so a confirmed quit leaves no line for its tick, while
            // the landing tick is recorded with the piece that landed still current.
            recordTick(game, key);
        } while (end != TickEnd::Landed);
        landPiece(game);
        s.currentPiece = s.nextPiece;
    }
}

}  // namespace tumbrill
