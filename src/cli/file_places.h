// SPDX-License-Identifier: MIT
// Where the score file and the screenshots live.
//
// The score file is hiscore.hi in the current folder when one is there (the
// game's classic place) and in every headless run; otherwise it is
// $XDG_DATA_HOME/tumbrill/hiscore.hi (~/.local/share/tumbrill/), whose
// folder is made when the window opens; --score-file names it outright.
// Screenshots go to the Tumbrill folder in the player's pictures folder, or
// beside the score file when that is in its classic place.
#pragma once

#include <string>

#include "files/careful_file.h"

namespace tumbrill {

struct FilePlaces {
    std::string scoreFile;
    std::string screenshotFolder;
    // Made once the window is open, when it is not there yet; empty: none.
    std::string dataFolder;
    // Something the player should know about the choice; empty when all is well.
    std::string note;
};

// `scoreFileOption` is --score-file's value, empty when it was not given.
FilePlaces chooseFilePlaces(bool headless, const std::string& scoreFileOption);

// Makes places.dataFolder; throws FileError when it cannot be made.
void makeDataFolder(const FilePlaces& places);
// The warning of a data folder that could not be made: the game goes on.
std::string dataFolderProblem(const FileError& error);

}  // namespace tumbrill
