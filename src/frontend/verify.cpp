// SPDX-License-Identifier: MIT
#include "frontend/verify.h"

#include <sstream>

#include "display/screen.h"
#include "engine/board.h"
#include "engine/line_clear.h"
#include "engine/turn_loop.h"
#include "input/clock.h"
#include "input/keyboard.h"
#include "platform/back_end.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

struct RecordedTick {
    int16_t key, current, next;
};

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

    // `start` puts the generator where the game began (version 2); false
    // when it cannot.
    template <typename Start>
    void run(Start start) {
        s_.level = recorded_.startLevel;
        s_.dropDelay = dropDelayFor(recorded_.startLevel);
        s_.score = 0;
        s_.totalLines = 0;
        s_.linesSinceLevel = 0;
        fillBoard(game_, EMPTY_CELL);
        if (seeded() && !start()) return;
        for (bool first = true; enterPiece(first); first = false) {
            if (!playPiece()) return;
            landPiece(game_);
            ++verdict_.landings;
            s_.currentPiece = s_.nextPiece;
        }
    }

    void differ(int tickNumber, const char* pattern, std::vector<std::string> parts) {
        verdict_.consistent = false;
        verdict_.badTick = tickNumber;
        verdict_.problem = put(pattern, parts);
        verdict_.problemPattern = pattern;
        verdict_.problemParts = std::move(parts);
    }

private:
    bool seeded() const { return recorded_.version >= 2; }
    size_t tickCount() const { return recorded_.stream.size() / 3; }
    RecordedTick tick(size_t i) const {
        const auto& v = recorded_.stream;
        return {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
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
            // Without a seed the pieces are the recording's, but the rule of
            // the draw still holds: never the piece drawn just before.
            if (at_ == tickCount()) {
                s_.previousDraw = 0;  // the draw after the last landing is not recorded
                return false;
            }
            const RecordedTick t = tick(at_);
            if (first && s_.previousDraw != 0 && t.current == s_.previousDraw) {
                differ(static_cast<int>(at_) + 1,
                       N_("the recording has piece {1} falling first, the piece the game before drew last; the "
                          "game never draws the piece it has just drawn"),
                       {std::to_string(t.current)});
                return false;
            }
            if (first) s_.currentPiece = t.current;
            if (t.next == s_.currentPiece) {
                differ(static_cast<int>(at_) + 1,
                       N_("the recording has piece {1} falling with {2} next; the game never draws the piece it "
                          "has just drawn"),
                       {std::to_string(t.current), std::to_string(t.next)});
                return false;
            }
            s_.nextPiece = t.next;
            s_.previousDraw = t.next;
            placeNewPiece(game_);
        }
        if (!spawnAreaClear(game_, s_.pieceX, s_.pieceY, s_.rotation)) {
            verdict_.ended = true;
            if (at_ < tickCount())
                differ(static_cast<int>(at_) + 1,
                       N_("the game was over before this tick: piece {1} falling with {2} next found no room"),
                       {std::to_string(s_.currentPiece), std::to_string(s_.nextPiece)});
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
                differ(verdict_.ticks,
                       seeded() ? N_("the recording has piece {1} falling with {2} next; the game has piece {3} "
                                     "falling with {4} next, as drawn from the seed")
                                : N_("the recording has piece {1} falling with {2} next; the game has piece {3} "
                                     "falling with {4} next"),
                       {std::to_string(t.current), std::to_string(t.next), std::to_string(s_.currentPiece),
                        std::to_string(s_.nextPiece)});
                return false;
            }
            if (t.key > HIGHEST_ACCEPTED_CODE) {
                differ(verdict_.ticks,
                       N_("the recording has scan code {1}, which the keyboard port never passes to the game "
                          "({2} to 255)"),
                       {std::to_string(t.key), std::to_string(HIGHEST_ACCEPTED_CODE + 1)});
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

// The machine a replay runs on when only its verdict counts: the game is
// unseen, so nothing is drawn, played or waited for; no key is ever
// pressed, and a reading of the clock, were one made, moves it on a step.
class ScratchMachine final : public BackEnd {
public:
    void enterGraphicsMode() override {}
    void enterTextMode() override {}
    uint8_t readPort() override { return 0; }
    bool takeKey(KeyStroke&) override { return false; }
    TimeOfDay timeOfDay() override {
        hundredths_ = (hundredths_ + STEP) % DAY;
        return {hundredths_ / 360000, hundredths_ / 6000 % 60, hundredths_ / 100 % 60, hundredths_ % 100};
    }
    bool queueNote(const Note&) override { return true; }
    VoiceProgress voiceProgress() override { return {}; }
    void waitForVoice() override {}

private:
    static constexpr int STEP = 6;  // a little more than one step of 1/18.2 s
    static constexpr int DAY = 24 * 360000;
    int hundredths_ = 12 * 360000;
};

}  // namespace

RecordingVerifier::RecordingVerifier(Game& game, const std::vector<RecordedGame>& games) : game_(game), games_(games) {
    uint64_t pieces = 0;  // at most: two a game and one a tick
    for (const RecordedGame& recorded : games) pieces += 2 + recorded.stream.size() / 3;
    drawingLeft_ = FREE_NUMBERS + MOST_NUMBERS_PER_PIECE * pieces;
    game_.state.previousDraw = 0;
}

GameVerdict RecordingVerifier::verifyNext() {
    const RecordedGame& recorded = games_[next_];
    GameVerdict verdict;
    verdict.number = static_cast<int>(++next_);
    verdict.version = recorded.version;
    verdict.startLevel = recorded.startLevel;
    Replay replay(game_, recorded, verdict);
    // The piece drawn last is known across games of one run only; a version 1
    // game after another kind of game starts as if from a fresh run.
    if (recorded.version == 1 && !lastWasVersion1_) game_.state.previousDraw = 0;
    // Where the generator stood when the game began: seeded at start-up, the
    // count at 0 for the run's first game and, for each later one, where the
    // game before it left it.
    auto start = [&] {
        if (!isClockReadingBits(recorded.seed)) {
            replay.differ(0,
                          N_("the header's seed {1} is not the bits of any reading of the clock, which the game is "
                             "seeded from"),
                          {std::to_string(recorded.seed)});
            return false;
        }
        if (recorded.drawn == 0) {
            game_.random.seed(recorded.seed);
            game_.state.previousDraw = 0;
            return true;
        }
        if (generatorFollows_ && game_.random.seedValue() == recorded.seed) {
            if (recorded.drawn == game_.random.drawn()) return true;
            replay.differ(0,
                          N_("the header's count of {1} numbers drawn is not where the game before it left the "
                             "generator ({2})"),
                          {std::to_string(recorded.drawn), std::to_string(game_.random.drawn())});
            return false;
        }
        if (recorded.drawn > drawingLeft_) {
            replay.differ(0,
                          N_("the header's count of {1} numbers drawn is more than this recording could have drawn: "
                             "its pieces leave {2} to draw after the counts of the games before it that no game "
                             "accounts for"),
                          {std::to_string(recorded.drawn), std::to_string(drawingLeft_)});
            return false;
        }
        drawingLeft_ -= recorded.drawn;
        if (!drawUpTo(game_, recorded.seed, recorded.drawn)) {
            replay.differ(0, N_("the header's count of numbers drawn ends within the draw of a piece"), {});
            return false;
        }
        return true;
    };
    replay.run(start);
    generatorFollows_ = recorded.version >= 2 && verdict.consistent;
    lastWasVersion1_ = recorded.version == 1 && verdict.consistent;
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

void judgeGames(const std::vector<RecordedGame>& games,
                const std::function<void(const Game&, const GameVerdict&)>& seen) {
    ScratchMachine machine;
    Game game(machine);
    game.unseen = true;
    setGraphicsMode(game);
    loadShapes(game);
    RecordingVerifier verifier(game, games);
    for (size_t i = 0; i < games.size(); ++i) seen(game, verifier.verifyNext());
}

std::string inconsistency(const std::string& name, const GameVerdict& verdict) {
    const std::string problem = fill(verdict.problemPattern, verdict.problemParts);
    if (!verdict.badTick)
        return fill(N_("{1}: game {2}, its header: {3}"), {name, std::to_string(verdict.number), problem});
    return fill(N_("{1}: game {2}, tick {3}: {4}"),
                {name, std::to_string(verdict.number), std::to_string(verdict.badTick), problem});
}

}  // namespace tumbrill
