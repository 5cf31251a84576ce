// SPDX-License-Identifier: MIT
// Program entry in the browser: the score file from the browser's storage,
// then the game, then the plain page after Exit, for as long as the tab
// lives. There is no command line.
#include <emscripten/emscripten.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/program.h"
#include "engine/state_json.h"
#include "frontend/score_file.h"
#include "platform/web/score_store.h"
#include "platform/web/web_page.h"
#include "platform/web/web_platform.h"

namespace tumbrill {
namespace {

// The game that runs, for the page's read-only look at its state.
const Game* liveGame = nullptr;
Platform* livePlatform = nullptr;

// Reads a score file as the game does at start-up; the message of what is
// wrong with it, or nothing.
std::string checkScoreFile(Platform& platform, const char* path) {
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
void settleStoredFile(Platform& platform, ScoreStore& scores) {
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
    } catch (const FatalError& error) {
        game.platform.enterTextMode();
        problem = error.what();
        return 1;
    }
}

}  // namespace
}  // namespace tumbrill

// The state JSON of the game that runs ("" while none does), for tests.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrill_state_json() {
    static std::string json;
    json = tumbrill::liveGame ? tumbrill::stateJson(*tumbrill::liveGame) : std::string();
    return json.c_str();
}

// What is wrong with the score file the player chose to load ("" if nothing).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrill_check_loaded_file() {
    static std::string message;
    message = tumbrill::livePlatform ? tumbrill::checkScoreFile(*tumbrill::livePlatform, tumbrill::ScoreStore::LOADED)
                                     : "The game is not running.";
    return message.c_str();
}

int main() {
    using namespace tumbrill;
    // emscripten starts with a umask of 0777, which would make every file
    // the game creates one that nobody may read, its next start included.
    umask(022);
    ScoreStore scores;
    if (!scores.open()) pageNote("This browser does not keep data for this page: scores last only until it is closed.");
    for (;;) {
        std::unique_ptr<Platform> platform = makeWebPlatform(scores);
        livePlatform = platform.get();
        settleStoredFile(*platform, scores);
        std::string problem;
        {
            Game game(*platform);
            game.highScoreFile = ScoreStore::FILE;
            liveGame = &game;
            play(game, problem);
            liveGame = nullptr;
        }
        scores.keepNow();
        livePlatform = nullptr;
        platform.reset();
        pageWaitForRestart(problem);
    }
}
