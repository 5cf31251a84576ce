// SPDX-License-Identifier: MIT
// Program entry in the browser: the score file from the browser's storage,
// then the game, then the plain page after Exit, for as long as the tab
// lives. There is no command line: a recording the page was opened to watch
// (a link's #watch= part, or a file the player chose) is a file the page
// writes before the program starts, and its games play at once, as
// --demo FILE --demo-exit plays them on the desktop. The games played in
// the page are recorded as --record records them, in a file of the page's
// memory, so that the page can offer each game's link at its game over.
#include <emscripten/emscripten.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "backends/web/score_store.h"
#include "backends/web/web_page.h"
#include "backends/web/web_platform.h"
#include "engine/program.h"
#include "engine/state_json.h"
#include "files/line_file.h"
#include "frontend/recording_file.h"
#include "frontend/score_file.h"
#include "frontend/verify.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// The game that runs, for the page's read-only look at its state.
Game* liveGame = nullptr;
BackEnd* livePlatform = nullptr;
// The state a watched recording's replay ended with, until the next game.
std::string watchedEnd;

// Where the page writes the recording it was opened to watch (watch.js).
constexpr char WATCHED[] = "/watched.tumbrill-rec";
// Why a recording is not watched whose games do not fit in the memory the
// browser gives the page (its memory grows up to a maximum, web.cmake).
// The page puts it in the player's language, as the game's other notes.
constexpr const char* TOO_LARGE_FOR_MEMORY = N_("too large for the memory this browser gives the page");

// The games of the recording to watch, once: the file goes as it is read,
// so that "Play again" plays. None when there is no such file or it cannot
// be replayed (the page has said why).
std::vector<RecordedGame> takeWatchedGames() {
    std::vector<RecordedGame> games;
    struct stat info;
    if (stat(WATCHED, &info) != 0) return games;
    try {
        games = loadRecording(WATCHED);
    } catch (const RecordingError&) {
    } catch (const std::bad_alloc&) {}
    std::remove(WATCHED);
    return games;
}

// Where the games played in the page are recorded while the game runs, and
// how much of the file the page has taken.
constexpr char PLAYED[] = "/played.tumbrill-rec";
long playedTaken = 0;

// The recording of the game that has just ended: the part of the file
// written since the page last took from it, from its last header on (a
// game the player quit may come before that header).
std::string takePlayedGame() {
    std::string text;
    if (std::FILE* file = std::fopen(PLAYED, "rb")) {
        if (std::fseek(file, playedTaken, SEEK_SET) == 0) {
            char chunk[4096];
            for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
        }
        std::fclose(file);
    }
    playedTaken += static_cast<long>(text.size());
    size_t header = text.rfind(std::string("\n") + RECORDING_FORMAT_NAME + " ");
    return header == std::string::npos ? text : text.substr(header + 1);
}

// --verify on the recording to watch, a line each: "consistent"; or
// "inconsistent", the game's number, the tick (0 for its header), the
// reason's message as marked for the catalogues and its parts, for the
// page to put in its language; or "unreadable" and why it cannot be read:
// the damaged line's number, the reader's message as marked and its parts,
// or, for a file that cannot be read at all, an empty line and the message.
// Only the first inconsistency is kept: a recording of a million games
// holds far more verdicts than the page's memory.
std::string verifyWatched() {
    std::vector<RecordedGame> games;
    try {
        games = loadRecording(WATCHED);
    } catch (const RecordingError& error) {
        if (error.line == 0) return std::string("unreadable\n\n") + error.what();
        std::string said = "unreadable\n" + std::to_string(error.line) + "\n" + error.pattern;
        for (const std::string& part : error.parts) said += "\n" + part;
        return said;
    } catch (const std::bad_alloc&) {
        return std::string("unreadable\n\n") + WATCHED + ": " + TOO_LARGE_FOR_MEMORY;
    }
    std::string problem;
    judgeGames(games, [&](const Game&, const GameVerdict& verdict) {
        if (verdict.consistent || !problem.empty()) return;
        problem = "inconsistent\n" + std::to_string(verdict.number) + "\n" + std::to_string(verdict.badTick) + "\n" +
                  verdict.problemPattern;
        for (const std::string& part : verdict.problemParts) problem += "\n" + part;
    });
    return problem.empty() ? "consistent" : problem;
}

// Reads a score file as the game does at start-up; the message of what is
// wrong with it, or nothing.
std::string checkScoreFile(BackEnd& platform, const char* path) {
    Game probe(platform);
    probe.highScoreFile = path;
    try {
        loadHighScores(probe);
    } catch (const FatalError& error) {
        return error.what();
    }
    return {};
}

// A damaged stored file stays as it is until the player agrees to start
// with an empty table; then it is set aside, not deleted.
void settleStoredFile(BackEnd& platform, ScoreStore& scores) {
    std::string problem = checkScoreFile(platform, ScoreStore::FILE);
    if (problem.empty()) return;
    pageAskForEmptyTable(problem);
    std::rename(ScoreStore::FILE, ScoreStore::SET_ASIDE);
    scores.keepNow();
}

// The game from start-up to Exit. A fatal failure of the score file
// leaves its message in `problem` for the page.
int play(Game& game, std::string& problem) {
    try {
        initialise(game);
        runMainLoop(game);
    } catch (const ProgramExit& exit) {
        return exit.status;
    } catch (const CloseRequested&) {  // the last watched game has ended
        game.machine.enterTextMode();
        return 0;
    } catch (const FatalError& error) {
        game.machine.enterTextMode();
        problem = error.what();
        return 1;
    }
}

}  // namespace
}  // namespace tumbrill

// The state JSON of the game that runs, for tests; after a watched
// recording, the state its replay ended with; "" while neither is there.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrill_state_json() {
    static std::string json;
    json = tumbrill::liveGame ? tumbrill::stateJson(*tumbrill::liveGame) : tumbrill::watchedEnd;
    return json.c_str();
}

// What the page tells a screen reader of the game that runs: the question
// over the well (if any), the level, the lines and the score, a line each;
// "" while no game runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrill_announcement() {
    static std::string text;
    text.clear();
    if (const tumbrill::Game* game = tumbrill::liveGame) {
        text = std::string(game->prompt ? game->prompt : "") + "\n" + std::to_string(game->state.level) + "\n" +
               std::to_string(game->state.totalLines) + "\n" + std::to_string(game->state.score);
    }
    return text.c_str();
}

// The settings panel's "Responsive keys" switched while the game runs: a
// tap between two looks at the port counts, and a move shows at once.
extern "C" EMSCRIPTEN_KEEPALIVE void tumbrill_set_responsive(int on) {
    if (tumbrill::liveGame) tumbrill::liveGame->responsive = on != 0;
    tumbrill::holdWebTaps(on != 0);
}

// The verdict on the recording the page was opened to watch (see verifyWatched).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrill_verify_watched() {
    static std::string verdict;
    verdict = tumbrill::verifyWatched();
    return verdict.c_str();
}

// The recording of the game played in the page that has just ended, taken
// once (see takePlayedGame): the page asks for it at game over.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrill_take_played_game() {
    static std::string text;
    text = tumbrill::takePlayedGame();
    return text.c_str();
}

// What is wrong with the score file the player chose to load ("" if nothing).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrill_check_loaded_file() {
    static std::string message;
    message = tumbrill::livePlatform ? tumbrill::checkScoreFile(*tumbrill::livePlatform, tumbrill::ScoreStore::LOADED)
                                     : tumbrill::N_("The game is not running.");
    return message.c_str();
}

int main() {
    using namespace tumbrill;
    // emscripten starts with a umask of 0777, which would make every file
    // the game creates one that nobody may read, its next start included.
    umask(022);
    ScoreStore scores;
    if (!scores.open())
        pageNote(N_("This browser does not keep data for this page: scores last only until it is closed."));
    for (;;) {
        std::unique_ptr<BackEnd> platform = makeWebPlatform(scores);
        livePlatform = platform.get();
        settleStoredFile(*platform, scores);
        std::string problem;
        {
            Game game(*platform);
            game.highScoreFile = ScoreStore::FILE;
            game.responsive = pageResponsive();
            LineFile played(PLAYED, RECORDING_FILE, platform->outputs);
            playedTaken = 0;
            game.recording = &played;
            game.demoGames = takeWatchedGames();
            game.demoExit = game.demoAtOnce = !game.demoGames.empty();
            watchedEnd.clear();
            liveGame = &game;
            play(game, problem);
            liveGame = nullptr;
            if (game.demoExit) watchedEnd = stateJson(game);
        }
        scores.keepNow();
        livePlatform = nullptr;
        platform.reset();
        pageWaitForRestart(problem);
    }
}
