// SPDX-License-Identifier: MIT
// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sdl/sdl_platform.h"
#include "files/input_file.h"

namespace tumbrill {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string scriptPath;
    int64_t startCentiseconds = 12 * 3600 * 100;
    int64_t maxMicros = -1;
    std::string wavPath;
    std::string videoPath;
    int videoScale = 3;
    bool demoExit = false;   // --demo-exit, or implied by a --video of a --demo
    bool watch = false;      // a recording named alone: its games play at once
    bool everyPoll = false;  // --every-poll: no poll of a wait is skipped
    std::string tracePath;
    std::string recordPath;
    std::string demoPath;
    std::string verifyPath;            // --verify: check this recording and do nothing else
    std::string shareLinkPath;         // --share-link: print the page's link that replays this recording
    std::string site;                  // --site: the address of the web page for the link
    std::string submitPath;            // --submit: send this recording to the leaderboard
    std::string server;                // --server: the leaderboard's address
    std::string playerName;            // --name: the player's name on the leaderboard
    std::string configPath;            // --config: the settings file instead of the usual one
    std::string scoreFile;             // --score-file: the score file, wherever it would be
    std::optional<bool> crtLook;       // --look: crt, or sharp; unset: the settings' choice
    std::optional<bool> markedPieces;  // --pieces: marked, or colour; unset: the settings' choice
    bool reduceFlashing = false;       // --reduce-flashing
    SdlOptions window;
};

struct UsageError : BadInput {
    using BadInput::BadInput;
};

// Throws UsageError for an unknown option, a bad value or options that do
// not go together.
Options parseOptions(const std::vector<std::string>& args);
std::string usageText();
std::string helpText();

// "HH:MM:SS.cc" (or "HH:MM:SS.c", "HH:MM:SS", "HH:MM") to centiseconds
// since midnight; one digit after the point means tenths.
bool parseClock(const std::string& text, int64_t& centiseconds);

}  // namespace tumbrill
