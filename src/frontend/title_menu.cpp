// SPDX-License-Identifier: MIT
#include "frontend/title_menu.h"

#include <string>
#include <utility>

#include "display/big_text.h"
#include "display/game_screen.h"
#include "display/screen.h"
#include "engine/trace.h"
#include "frontend/demo.h"
#include "frontend/high_scores.h"
#include "input/clock.h"
#include "input/keyboard.h"
#include "platform/host.h"
#include "platform/scan_codes.h"

namespace tumbrill {
namespace {

// Draws the title screen and runs its four-item menu until the player starts a game or leaves.
// Each pass of the loop checks the idle time, shifts the selected bar's colour, redraws the bars
// and acts on one scan code. The selection, bar colour and idle clock start afresh with every full
// drawing, so a return from the demo or the score table selects the first item again; the start
// level is held in game.state instead. The item numbers run on without a gap, as the bar lookup
// and the up and down steps rely on it.
constexpr int ITEM_START_GAME = 1;
constexpr int ITEM_START_LEVEL = 2;
constexpr int ITEM_HIGH_SCORES = 3;
constexpr int ITEM_EXIT = 4;

constexpr int PANEL_COLOUR = 32;
constexpr float IDLE_SECONDS = 15;

// The inner outline of each item's bar; the outer one lies one pixel
// further out on every side.
struct Outline {
    int x1, y1, x2, y2;
};
// Indexed by item number less one, so the rows keep the order of the items. Outer outlines must
// not overlap: the first ends at y 145 and the second begins at 146, so painting out a neighbour
// leaves the selected bar whole.
constexpr Outline BARS[] = {
    {113, 133, 212, 144},
    {98, 147, 221, 158},
    {98, 161, 221, 172},
    {136, 177, 177, 188},
};

constexpr int16_t LEVEL_X = 200;
constexpr int16_t LEVEL_Y = 150;

// What the menu keeps while it is shown; set anew whenever it is drawn.
struct Menu {
    int16_t item = ITEM_START_GAME;
    int16_t barColour = 17;
    int16_t colourStep = 1;
    float idleStart = 0;
};

// Good for one digit only: the level must be 0 to 9, which the menu's left and right keys keep to.
std::string levelText(int16_t level) { return std::string(" ") + static_cast<char>('0' + level); }

void drawTitleBorder(Game& game) {
    for (int y : {18, 109}) {
        for (int x = 0; x <= 320; x += 16) drawBorderTile(game, x, y);
    }
    for (int x : {0, 304}) {
        // 18 + 7 * 13 = 109, so each column ends exactly on the lower row of tiles.
        for (int y = 18; y <= 109; y += 13) drawBorderTile(game, x, y);
    }
}

void drawShadedBands(Game& game) {
    // Runs outwards from x 95 in colour 29 to x 83 in colour 17; the band on the right mirrors it.
    // The first line falls on the panel's own left column, so the panel must be filled before.
    for (int i = 0; i <= 12; ++i) drawLine(game, 95 - i, 122, to(95 - i, 200), 29 - i);
    for (int i = 0; i <= 12; ++i) drawLine(game, 224 + i, 122, to(224 + i, 200), 29 - i);
}

// The strip across the top, which also covers the big-text scratch cells.
void drawTopStrip(Game& game) { fillBox(game, 0, 0, to(320, 17), PANEL_COLOUR); }

void drawBar(Game& game, int item, int colour) {
    const Outline& o = BARS[item - 1];
    drawBox(game, o.x1, o.y1, to(o.x2, o.y2), colour);
    drawBox(game, o.x1 - 1, o.y1 - 1, to(o.x2 + 1, o.y2 + 1), colour);
}

// The selected item's bar, and its neighbours' bars painted out.
void drawSelection(Game& game, const Menu& menu) {
    drawBar(game, menu.item, menu.barColour);
    // Painting out the direct neighbours is enough because the selection moves one item at a time
    // between two drawings.
    if (menu.item > ITEM_START_GAME) drawBar(game, menu.item - 1, PANEL_COLOUR);
    if (menu.item < ITEM_EXIT) drawBar(game, menu.item + 1, PANEL_COLOUR);
}

Menu showMenu(Game& game) {
    traceScreen(game, "menu");
    game.host.useControls(Controls::Menu);
    drawTitleScreen(game);
    Menu menu;
    // Read after the drawing, so that the time it takes does not count as idle.
    menu.idleStart = readClock(game);
    return menu;
}

void changeStartLevel(Game& game, int step) {
    int16_t& level = game.state.startLevel;
    timedWait(game, 0.2f);
    // The old digit is wiped by drawing it again in the panel's colour, which has to happen before
    // the level changes.
    drawBigText(game, levelText(level), LEVEL_X, LEVEL_Y, 1.2f, 1, PANEL_COLOUR, PANEL_COLOUR);
    level = static_cast<int16_t>(level + step);
    drawBigText(game, levelText(level), LEVEL_X, LEVEL_Y, 1.2f, 1, 0, 42);
    drawTopStrip(game);
}

}  // namespace

// Everything of the title screen but the menu's own values, which the menu
// sets when the drawing is done.
void drawTitleScreen(Game& game) {
    clearScreen(game);
    drawBrickWall(game);
    fillBox(game, 0, 0, to(320, 120), 176);
    drawTitleBorder(game);
    fillBox(game, 95, 122, to(223, 200), PANEL_COLOUR);
    drawShadedBands(game);
    drawBigText(game, "vers 2.4", 66, 35, 0.8f, 1, 32, 26);
    drawBigText(game, "Tumbrill", 17, 40, 4.4f, 7, 76, 170);
    drawBigText(game, "created by Orvel Pelmark", 77, 100, 0.9f, 1, 32, 15);
    drawBigText(game, "Start Game", 115, 136, 1.2f, 1, 0, 15);
    drawBigText(game, "Start Level", 100, 150, 1.2f, 1, 0, 15);
    drawBigText(game, levelText(game.state.startLevel), LEVEL_X, LEVEL_Y, 1.2f, 1, 0, 42);
    drawBigText(game, "High Scores", 108, 164, 1.2f, 1, 0, 15);
    drawBigText(game, "Exit", 138, 180, 1.2f, 1, 0, 15);
    // Comes after all the big text, whose scratch cells lie under this strip.
    drawTopStrip(game);
}

MenuChoice runTitleMenu(Game& game) {
    Menu menu = showMenu(game);
    // Sets the start of the idle time back by the whole limit, so the first pass goes straight to
    // the demo; the exchange clears the request, so it works once.
    if (std::exchange(game.demoAtOnce, false)) menu.idleStart -= IDLE_SECONDS;
    for (;;) {
        // The clock falls back to 0 at midnight: the idle time starts over.
        if (readClock(game) - menu.idleStart < 0) menu.idleStart = readClock(game);
        if (readClock(game) - menu.idleStart >= IDLE_SECONDS) {
            runDemo(game);
            menu = showMenu(game);
        }

        menu.barColour = static_cast<int16_t>(menu.barColour + menu.colourStep);
        // The colour swings between 16 and 28: from 17 it climbs to 28, turns, falls to 16 and
        // turns again.
        if (menu.barColour == 28 || menu.barColour == 16) menu.colourStep = static_cast<int16_t>(-menu.colourStep);
        timedWait(game, 0.01f, 2);
        drawSelection(game, menu);

        switch (readScanCode(game)) {
            case SCAN_UP:
                menu.idleStart = readClock(game);
                if (menu.item > ITEM_START_GAME) {
                    timedWait(game, 0.1f);
                    --menu.item;
                }
                break;
            case SCAN_DOWN:
                menu.idleStart = readClock(game);
                if (menu.item < ITEM_EXIT) {
                    timedWait(game, 0.1f);
                    ++menu.item;
                }
                break;
            case SCAN_LEFT:
                menu.idleStart = readClock(game);
                if (menu.item == ITEM_START_LEVEL && game.state.startLevel > 0) changeStartLevel(game, -1);
                break;
            case SCAN_RIGHT:
                menu.idleStart = readClock(game);
                if (menu.item == ITEM_START_LEVEL && game.state.startLevel < 9) changeStartLevel(game, +1);
                break;
            case SCAN_ENTER:
                menu.idleStart = readClock(game);
                // Enter on the start level matches no case and only restarts the idle time.
                switch (menu.item) {
                    case ITEM_START_GAME: return MenuChoice::StartGame;
                    case ITEM_HIGH_SCORES:
                        showHighScores(game, 0);
                        menu = showMenu(game);
                        break;
                    case ITEM_EXIT: return MenuChoice::Exit;
                }
                break;
            default: break;
        }
    }
}

}  // namespace tumbrill
