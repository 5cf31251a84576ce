// SPDX-License-Identifier: MIT
#include "cli/file_places.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "cli/user_folders.h"
#include "engine/game.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// A bare name without a folder, so wherever it is used alone it means the current folder.
constexpr const char* CLASSIC_NAME = Game::DEFAULT_SCORE_FILE;

// Whether anything (a file, a link, even a broken one) has the name.
bool present(const char* name) {
    struct stat info {};
    // lstat looks at a link itself, not its target, which is why a broken link counts; any failure
    // of the call counts as absent.
    return lstat(name, &info) == 0;
}

// "saves/a.hi" gives "saves"; a bare "a.hi" has no parent, and gives "." rather than an empty
// path.
std::string folderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

}  // namespace

// The first case that fits decides: headless, the option, the classic file or no data folder, then
// the data folder. Only the last sets dataFolder, so makeDataFolder does nothing for the others.
FilePlaces chooseFilePlaces(bool headless, const std::string& scoreFileOption) {
    namespace fs = std::filesystem;
    FilePlaces places;
    if (headless) {
        places.scoreFile = scoreFileOption.empty() ? CLASSIC_NAME : scoreFileOption;
        places.screenshotFolder = folderOf(places.scoreFile);
        return places;
    }
    // A window session names the file in full, so that a message about it
    // says where it is.
    std::error_code error;
    std::string pictures = picturesFolder();
    // Reads places.scoreFile when called, so each branch must set the score file before it calls
    // this or screenshotsInPictures.
    auto screenshotsBeside = [&] { places.screenshotFolder = folderOf(places.scoreFile); };
    auto screenshotsInPictures = [&] {
        if (pictures.empty()) screenshotsBeside();
        else places.screenshotFolder = pictures + "/Tumbrill";
    };
    if (!scoreFileOption.empty()) {
        // With an error code, absolute reports failure instead of throwing; the path is then kept
        // as it was given.
        places.scoreFile = fs::absolute(scoreFileOption, error).string();
        if (error) places.scoreFile = scoreFileOption;
        screenshotsInPictures();
        return places;
    }
    std::string data = dataHome();
    if (present(CLASSIC_NAME) || data.empty()) {
        places.scoreFile = fs::absolute(CLASSIC_NAME, error).string();
        if (error) places.scoreFile = CLASSIC_NAME;
        // Two reasons lead into this branch; without a classic file it can only be the missing
        // data folder, which the player is told about.
        if (!present(CLASSIC_NAME))
            places.note = fill("there is no home folder (HOME is not set) to keep the scores in; they go to {1}",
                               {places.scoreFile});
        screenshotsBeside();
        return places;
    }
    places.dataFolder = data + "/tumbrill";
    places.scoreFile = places.dataFolder + "/" + CLASSIC_NAME;
    screenshotsInPictures();
    return places;
}

void makeDataFolder(const FilePlaces& places) {
    if (places.dataFolder.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(places.dataFolder, error);
    // The result of create_directories is not used, as it is false for a folder that already
    // exists too; the error code and this check decide.
    if (!error && std::filesystem::is_directory(places.dataFolder, error)) return;
    // Without an error code, the name belongs to something other than a folder.
    throw FileError(error ? FileError::Kind::System : FileError::Kind::NotAFile, places.dataFolder,
                    error ? error.message() : std::string(_("not a folder")), error.value());
}

std::string dataFolderProblem(const FileError& error) {
    return fill(
        "cannot make the folder {1} for the scores ({2}); the game goes on, and saving the scores will fail "
        "until the folder can be made",
        {error.path, error.reason});
}

}  // namespace tumbrill
