// SPDX-License-Identifier: MIT
// Checking a recording (--verify): each game replayed by the game's own
// rules, and whether the recording is one the game could have written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/game.h"

namespace tumbrill {

// What the replay of one recorded game found.
struct GameVerdict {
    int number = 0;  // 1 for the recording's first game
    int version = 1;
    int16_t startLevel = 0;
    int ticks = 0;  // replayed
    int landings = 0;
    bool ended = false;  // a new piece found no room: the game was over
    bool consistent = true;
    int badTick = 0;      // the first tick that is not what the game did, counted from 1 in the game; 0 for the header
    std::string problem;  // in English, as --verify writes it
    // The problem as a message with its parts put in, for the player's language.
    const char* problemPattern = "";
    std::vector<std::string> problemParts;
};

// Where a header's count of numbers drawn is not where a game before it
// left the generator (a run's first game after the title's demo, which
// draws from the same generator; a game cut out of a longer recording; a
// game after one that is not the game's), the count is drawn out within a
// budget for the whole file: this many numbers for each piece the file
// holds (a draw takes one number six times in seven, so pieces average 7/6
// numbers), and FREE_NUMBERS more, for the pieces of games and demos the
// file does not hold (about 850,000 pieces; some 25 ms of drawing on a desktop).
constexpr uint64_t MOST_NUMBERS_PER_PIECE = 8;
constexpr uint64_t FREE_NUMBERS = 1'000'000;

// Replays the games of a recording one after the other on `game` (shapes
// loaded, any board), as the game played them in one run, and checks each
// tick's falling and next piece against the game's: the next piece enters
// as the falling one, a piece is never drawn twice running (also across
// games), no tick acts on a code the keyboard port never passes, and no
// tick follows the end of the game. From version 2 on the pieces are drawn
// from the header's seed, which must be the bits of a clock reading, and
// the header's count of numbers drawn must be where the game before it
// left the generator (or 0, where a run begins). A count that no game
// before it accounts for is drawn out only within the file's budget (see
// FREE_NUMBERS), so the whole check costs at most a few steps per byte of
// the file, and those 25 ms more.
class RecordingVerifier {
public:
    RecordingVerifier(Game& game, const std::vector<RecordedGame>& games);

    // The next game of the recording; call once for each, in order.
    GameVerdict verifyNext();

private:
    Game& game_;
    const std::vector<RecordedGame>& games_;
    size_t next_ = 0;
    uint64_t drawingLeft_ = 0;       // numbers still allowed for counts no game before accounts for
    bool generatorFollows_ = false;  // the generator stands where the last game, replayed whole, left it
    bool lastWasVersion1_ = false;   // the last game was of version 1, replayed whole
};

// The verdict as one line of JSON, with the score, lines, level and board
// the replay left in `game`.
std::string verdictJson(const Game& game, const GameVerdict& verdict);

// Each game replayed and judged on a scratch machine, unseen: nothing is
// drawn, played or waited for, and no key is pressed; `seen` is told of each verdict with
// the game as the replay left it.
void judgeGames(const std::vector<RecordedGame>& games,
                const std::function<void(const Game&, const GameVerdict&)>& seen);

// Where a game of the recording `name` is not one the game could have
// played: "NAME: game N, tick T: what".
std::string inconsistency(const std::string& name, const GameVerdict& verdict);

}  // namespace tumbrill
