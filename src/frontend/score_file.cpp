// SPDX-License-Identifier: MIT
#include "frontend/score_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "files/careful_file.h"
#include "platform/host.h"

namespace tumbrill {
namespace {

constexpr size_t HEADER_SIZE = 7;
constexpr size_t TABLE_SIZE = sizeof(HighScoreTable);
constexpr size_t FILE_SIZE = HEADER_SIZE + TABLE_SIZE;
constexpr uint8_t FILE_MARKER = 0xFD;
// The header and all the data it promises, or "Bad file mode" with the
// file's bytes: a file that ends short of them was read to its end.
std::string readContents(const std::string& path, int fd) {
    std::string bytes = readUpTo(path, fd, HEADER_SIZE);
    if (bytes.size() < HEADER_SIZE) throw DamagedScoreFile(path, bytes);
    const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t length = at[5] | (at[6] << 8);
    std::string data = readUpTo(path, fd, length);
    if (data.size() < length) throw DamagedScoreFile(path, bytes + data);
    return bytes + data;
}

// The table a file's contents give: its data from the first byte on, as far
// as it goes and no further than the table; the rest stays zero.
HighScoreTable tableOf(const std::string& contents) {
    HighScoreTable table{};
    size_t length = std::min(contents.size() - HEADER_SIZE, TABLE_SIZE);
    std::memcpy(&table, contents.data() + HEADER_SIZE, length);
    return table;
}

std::string fileBytes(const HighScoreTable& table) {
    std::string bytes(FILE_SIZE, '\0');
    bytes[0] = static_cast<char>(FILE_MARKER);
    bytes[5] = static_cast<char>(TABLE_SIZE & 0xFF);
    bytes[6] = static_cast<char>(TABLE_SIZE >> 8);
    std::memcpy(bytes.data() + HEADER_SIZE, &table, TABLE_SIZE);
    return bytes;
}

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void load(Game& game) {
    const std::string& path = game.highScoreFile;
    FileDescriptor file;
    try {
        file = openRegular(path);
    } catch (const FileError& error) {
        // A path through something that is not a folder holds no file; the
        // save will tell why it cannot write one.
        if (error.kind != FileError::Kind::System || error.error != ENOTDIR) throw;
    }
    if (!file) {  // a first start: the table stays empty until a save writes it
        game.scoreFileSeen.reset();
        return;
    }
    std::string contents = readContents(path, file.get());
    game.highScores = tableOf(contents);
    game.scoreFileSeen = std::move(contents);
}

void save(Game& game) {
    ScoreSaveTurn turn(game.host);
    const std::string target = realFile(game.highScoreFile);
    FileLock lock(target, SCORE_LOCK_PATIENCE);

    std::optional<std::string> onDisk;
    bool moreOnDisk = false;  // bytes after the data the header promises
    if (lock.file() >= 0) {
        onDisk = readContents(target, lock.file());
        moreOnDisk = !readUpTo(target, lock.file(), 1).empty();
    }
    HighScoreTable table = game.highScores;
    if (onDisk != game.scoreFileSeen) {
        // Another copy saved since this run looked: its table, with this
        // run's new entries put in as the name entry puts them.
        table = onDisk ? tableOf(*onDisk) : HighScoreTable{};
        for (const HighScoreEntry& entry : game.unsavedEntries) insertHighScore(table, entry);
    }

    const std::string bytes = fileBytes(table);
    auto saved = [&](bool flushed) {
        game.highScores = table;
        game.scoreFileSeen = bytes;
        game.unsavedEntries.clear();
        game.scoreFolderUnflushed = !flushed;
    };
    try {
        // A file that already holds these bytes, and nothing more, is not
        // written again.
        if (onDisk != bytes || moreOnDisk) writeWhole(target, lock.file(), bytes, newFileMode());
        else if (game.scoreFolderUnflushed) flushFolderOf(target);
    } catch (const FileError& error) {
        // Once the new file is in place its entries are saved: the failed
        // flush is told, and the next save flushes again, but adds nothing.
        if (error.kind == FileError::Kind::FolderNotFlushed) saved(false);
        throw;
    }
    saved(true);
}

}  // namespace

DamagedScoreFile::DamagedScoreFile(const std::string& path, std::string bytes)
    : FatalError(path + ": Bad file mode"), bytes(std::move(bytes)) {}

void loadHighScores(Game& game) {
    try {
        load(game);
    } catch (const FileError& error) {
        throw FatalError(error.what());
    }
}

void saveHighScores(Game& game) {
    try {
        save(game);
    } catch (const FileError& error) {
        throw FatalError(error.what());
    }
}

void saveHighScoresAfterEntry(Game& game) {
    try {
        saveHighScores(game);
    } catch (const FatalError& error) {
        game.host.warn(error.what());
    }
}

}  // namespace tumbrill
