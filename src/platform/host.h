// SPDX-License-Identifier: MIT
// The program around the game, as the game sees it: where its messages and
// fatal errors go, how the files it writes fare, which controls are live,
// the score save's turn, the replay's controls, the end of a game and what
// is saved when the display goes. Each back end provides one, or the
// program around it does; the engine, the display and the input never see
// it, only the front end, the main loop and the command line.
//
// A new service of the program to the game goes here, never on the Machine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/output_report.h"

namespace tumbrill {

// What the game's keys mean from now on, for keys and buttons that the
// player may bind to the game's commands (a gamepad's buttons among them).
// The keyboard's own keys mean the same everywhere.
enum class Controls {
    Menu,       // the title menu: the arrows and Enter on the port
    Play,       // a game, its pause and its quit prompt
    Demo,       // the attract-mode demo: any key stops it
    NameEntry,  // a name typed into the key buffer
    YesNo,      // "Play Again? Y/N"
    AnyKey,     // the high-score screen waits for any key
};

// What the player asked of a replay of recorded games (see Host): a jump
// to a game, or Stop, which leaves the replay for the title.
enum class ReplayJump { None, Next, Previous, Restart, Stop };

// How the game itself draws and answers, as the player may change it while
// it runs (the window's options screen).
struct GameChoices {
    bool responsive = false;      // a move is drawn at once
    bool markedPieces = false;    // each block carries its piece's mark
    bool reduceFlashing = false;  // full rows stay lit as they clear
};

class Host {
public:
    virtual ~Host() = default;

    // How the files written as the program runs fare; a failure is told as
    // a warning is.
    OutputReport outputs{[this](const std::string& message) { warn(message); }};

    // Tells the player of a problem that does not stop the game (a score
    // that could not be saved at name entry, for one). Every such warning
    // comes through here; this one writes it on stderr, a back end with a
    // window may show it there as well.
    virtual void warn(const std::string& message);
    // Tells the warnings of the start (a settings file's problems, in line
    // order) at once: each through warn() here; a window's title names how
    // many there are and the first, which is where the player starts mending.
    virtual void warnAll(const std::vector<std::string>& messages);
    // Tells the player why the program stops. This one writes the message on
    // stderr; a back end with a window adds what to do about it, and shows
    // both in a message box as well, for a player who sees no terminal.
    virtual void tellFatal(const std::string& message, const std::string& advice);

    // Finishes the files the back end writes as it runs, as the program
    // ends; failures go to `outputs`.
    virtual void finishOutputs() {}

    // What the program saves when the back end loses its display for good
    // and must end at once (the X server went away): the score table.
    std::function<void()> saveBeforeLoss;

    // Where the player's new choices for the game go when they are saved
    // while it runs: the game takes them from its next drawing on.
    std::function<void(const GameChoices&)> gameChoicesSaved;

    // Told by the game whenever the meaning of its keys changes.
    virtual void useControls(Controls) {}

    // Told before a save of the score file reads the file and after it has
    // written it (see ScoreSaveTurn). A back end whose files are a copy of
    // storage that other copies of the game share (the browser's tabs)
    // takes the storage's lock and brings its copy up to date first, and
    // writes it back before it lets go, so that the save's merge sees what
    // the others saved.
    virtual void beginScoreSave() {}
    virtual void endScoreSave() {}

    // While the demo replays recorded games: which of them plays (from 1)
    // and of how many, told as each starts; the end of each of its ticks;
    // and a jump the player asked for, taken once. A back end with replay
    // controls (the window) acts on them; the others need not.
    virtual void replayStarts(int /*number*/, int /*count*/) {}
    virtual void replayTicked() {}
    virtual ReplayJump takeReplayJump() { return ReplayJump::None; }

    // Told when a game the player plays has ended at game over (not when it
    // was quit), before the game-over screen covers the well: its recording,
    // when one is kept, then holds every tick of it. The page offers a link
    // to watch it.
    virtual void gameOver() {}
};

// One save of the score file, from its read to its write.
class ScoreSaveTurn {
public:
    explicit ScoreSaveTurn(Host& host) : host_(host) { host_.beginScoreSave(); }
    ~ScoreSaveTurn() { host_.endScoreSave(); }
    ScoreSaveTurn(const ScoreSaveTurn&) = delete;
    ScoreSaveTurn& operator=(const ScoreSaveTurn&) = delete;

private:
    Host& host_;
};

}  // namespace tumbrill
