// SPDX-License-Identifier: MIT
#include "frontend/verify.h"

#include <sstream>

#include "engine/board.h"
#include "engine/line_clear.h"
#include "engine/turn_loop.h"

namespace tumbrill {
namespace {

struct RecordedTick {
    int16_t key, current, next;
};

std::string pieces(int16_t current, int16_t next) {
    return "piece " + std::to_string(current) + " falling with " + std::to_string(next) + " next";
}

// The generator as the game left it when the recorded game began: seeded,
// and the pieces drawn from the seed by the game's rule until `drawn`
// numbers are gone. False when the count ends within a draw, which no run
// of the game leaves.
bool drawUpTo(Game& game, uint32_t seed, uint64_t drawn) {
    game.random.seed(seed);
    game.state.previousDraw = 0;
    while (game.random.drawn() < drawn) game.state.previousDraw = drawPiece(game.random, game.state.previousDraw);
    return game.random.drawn() == drawn;
}

class Replay {
public:
    Replay(Game& game, const RecordedGame& recorded, GameVerdict& verdict)
        : game_(game), s_(game.state), recorded_(recorded), verdict_(verdict) {}

    void run() {
        s_.level = recorded_.startLevel;
        s_.dropDelay = dropDelayFor(recorded_.startLevel);
        s_.score = 0;
        s_.totalLines = 0;
        s_.linesSinceLevel = 0;
        fillBoard(game_, EMPTY_CELL);
        if (seeded() && !drawUpTo(game_, recorded_.seed, recorded_.drawn)) {
            differ(0, "the header's count of numbers drawn ends within the draw of a piece");
            return;
        }
        for (bool first = true; enterPiece(first); first = false) {
            if (!playPiece()) return;
            landPiece(game_);
            ++verdict_.landings;
            s_.currentPiece = s_.nextPiece;
        }
    }

private:
    bool seeded() const { return recorded_.version >= 2; }
    size_t tickCount() const { return recorded_.stream.size() / 3; }
    RecordedTick tick(size_t i) const {
        const auto& v = recorded_.stream;
        return {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
    }

    void differ(int tickNumber, const std::string& what) {
        verdict_.consistent = false;
        verdict_.badTick = tickNumber;
        verdict_.problem = what;
    }

    // A new piece enters as the game lets it: the next one falls and a new
    // next is drawn (from the seed; in version 1 the recording names it).
    // False when the replay is over: the recording has no more ticks, or the
    // piece found no room.
    bool enterPiece(bool first) {
        if (seeded()) {
            if (first) {
                chooseNextPiece(game_);
                s_.currentPiece = s_.nextPiece;
            }
            chooseNextPiece(game_);
        } else {
            if (at_ == tickCount()) return false;
            if (first) s_.currentPiece = tick(at_).current;
            s_.nextPiece = tick(at_).next;
            placeNewPiece(game_);
        }
        if (!spawnAreaClear(game_, s_.pieceX, s_.pieceY, s_.rotation)) {
            verdict_.ended = true;
            if (at_ < tickCount())
                differ(static_cast<int>(at_) + 1, "the game was over before this tick: " +
                                                      pieces(s_.currentPiece, s_.nextPiece) + " found no room");
            return false;
        }
        return at_ < tickCount();
    }

    // The ticks of one piece, to its landing; false when the recording ends
    // before it lands or a tick is not the game's.
    bool playPiece() {
        for (;;) {
            if (at_ == tickCount()) return false;
            const RecordedTick t = tick(at_++);
            ++verdict_.ticks;
            if (t.current != s_.currentPiece || t.next != s_.nextPiece) {
                std::string game = "the game has " + pieces(s_.currentPiece, s_.nextPiece);
                if (seeded()) game += ", as drawn from the seed";
                differ(verdict_.ticks, "the recording has " + pieces(t.current, t.next) + "; " + game);
                return false;
            }
            stampPiece(game_);
            if (finishTick(game_, t.key, Prompts::Ignored) == TickEnd::Landed) return true;
        }
    }

    Game& game_;
    GameState& s_;
    const RecordedGame& recorded_;
    GameVerdict& verdict_;
    size_t at_ = 0;
};

}  // namespace

GameVerdict verifyGame(Game& game, const RecordedGame& recorded, int number) {
    GameVerdict verdict;
    verdict.number = number;
    verdict.version = recorded.version;
    verdict.startLevel = recorded.startLevel;
    Replay(game, recorded, verdict).run();
    return verdict;
}

std::string verdictJson(const Game& game, const GameVerdict& v) {
    const GameState& s = game.state;
    std::ostringstream out;
    out << "{\"game\": " << v.number << ", \"version\": " << v.version << ", \"startLevel\": " << v.startLevel
        << ", \"ticks\": " << v.ticks << ", \"landings\": " << v.landings << ", \"lines\": " << s.totalLines
        << ", \"score\": " << s.score << ", \"level\": " << s.level << ", \"ended\": " << (v.ended ? "true" : "false")
        << ", \"board\": [";
    for (int row = 1; row <= BOARD_ROWS; ++row) {
        out << (row > 1 ? ", [" : "[");
        for (int col = 1; col <= BOARD_COLUMNS; ++col) out << (col > 1 ? ", " : "") << game.board(col, row);
        out << "]";
    }
    out << "], \"pieces\": \""
        << (v.version >= 2 ? "checked against the seed" : "not checked against a seed: version 1 holds none")
        << "\", \"consistent\": " << (v.consistent ? "true" : "false");
    if (!v.consistent) out << ", \"tick\": " << v.badTick << ", \"problem\": \"" << v.problem << "\"";
    out << "}\n";
    return out.str();
}

}  // namespace tumbrill
