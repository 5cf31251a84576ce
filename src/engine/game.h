// SPDX-License-Identifier: MIT
// Everything the program keeps for the whole run, in one place.
#pragma once

#include <concepts>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/game_state.h"
#include "engine/piece_random.h"
#include "files/line_file.h"
#include "platform/machine.h"

namespace tumbrill {

class Host;

// The text cursor and colour of the 40 x 25 text grid, and the pen position.
struct TextState {
    int row = 1;
    int column = 1;
    int colour = 15;
    int penX = 0;
    int penY = 0;
};

enum class Articulation { Legato, Normal, Staccato };

// Music-player settings, kept from one music string to the next.
struct MusicSettings {
    int tempo = 120;
    int length = 4;
    int octave = 4;
    Articulation articulation = Articulation::Normal;
    bool foreground = true;
};

// One game of a recording: the start level it was played at and one triple
// a tick (scan code, falling piece, next piece), as in the DemoStream. From
// version 2 on also where the random generator stood when the game began:
// its seed and the numbers drawn from it by then.
struct RecordedGame {
    int version = 1;
    int16_t startLevel = 0;
    uint32_t seed = 0;
    uint64_t drawn = 0;
    std::vector<int16_t> stream;
};

// The well as drawBoard last drew it: each cell's value, and the count of
// drawing operations right after, which tells whether anything has drawn
// over it since.
struct DrawnBoard {
    Board cells{};
    uint64_t writesAfter = 0;
    bool valid = false;
};

struct Game {
    // The engine, the display and the input reach the machine alone; the
    // front end and the main loop tell the program around the game through
    // the host (platform/host.h).
    Game(Machine& machine, Host& host) : machine(machine), host(host) {}
    // A back end that is both (platform/back_end.h).
    template <class BackEnd>
    requires std::derived_from<BackEnd, Machine> && std::derived_from<BackEnd, Host>
    explicit Game(BackEnd& backEnd) : Game(static_cast<Machine&>(backEnd), static_cast<Host&>(backEnd)) {}
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Machine& machine;
    Host& host;
    GameState state{};
    Board board{};
    DrawnBoard drawnBoard;
    ShapeTable shapes{};
    ClearedRows clearedRows{};
    DemoStream demoStream{};
    HighScoreTable highScores{};
    TextState text;
    MusicSettings music;
    PieceRandom random;
    static constexpr const char* DEFAULT_SCORE_FILE = "hiscore.hi";
    std::string highScoreFile = DEFAULT_SCORE_FILE;
    // The score file's header and data as this run last read or wrote them
    // (none: there was no file), and the entries made since the last save
    // that reached the disk: a save merges them into whatever another copy
    // of the game saved in the meantime.
    std::optional<std::string> scoreFileSeen;
    std::vector<HighScoreEntry> unsavedEntries;
    // The last save's new file is in place, but its folder could not be
    // flushed: the next save flushes it again, even with nothing to write.
    bool scoreFolderUnflushed = false;
    // While a name is typed at game over: the name so far, for a save that
    // cannot wait for the entry to end (a display lost).
    const std::string* nameBeingEntered = nullptr;
    int64_t clockStep = 0;                // of the latest clock reading
    LineFile* trace = nullptr;            // the event trace, when one is kept
    LineFile* recording = nullptr;        // where the games played are recorded, when they are
    std::vector<RecordedGame> demoGames;  // replayed by the demo instead of the built-in game
    bool demoExit = false;                // the program ends after the last of demoGames
    bool demoAtOnce = false;              // the first title screen starts the demo at once
    // Nobody plays in this run, or not yet: it only watches a recording (a
    // headless replay without a script, a window's replay that ends the
    // program). Its end leaves the score file as it is, or where there is
    // none, makes none; once a player stops the replay or chooses from the
    // menu, the run saves as any run does.
    bool onlyWatching = false;
    // The game is only judged (a recording checked): nothing it does is
    // drawn, played or waited for, and what it does to its state is the same.
    bool unseen = false;
    bool responsive = false;  // the well is drawn again as soon as a move or rotation is made
    // Each piece's blocks carry a small mark of that piece's own, for a
    // player who cannot tell the colours apart.
    bool markedPieces = false;
    // Full rows stay lit while they clear instead of flashing, for the
    // same time.
    bool reduceFlashing = false;
    // The question over the well while it waits for its answer ("*PAUSED*",
    // "Quit? Y/N"), for a page that tells a screen reader; none otherwise.
    const char* prompt = nullptr;
};

// How the program ends: thrown by shutdown and caught at program entry.
struct ProgramExit {
    int status;
};

// A failure of the high-score file: the message names the file and what
// went wrong. The program reports it and ends with status 1.
struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace tumbrill
