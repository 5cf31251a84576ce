#include "frontend/high_scores.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/big_text.h"
#include "display/game_screen.h"
#include "display/screen.h"
#include "engine/trace.h"
#include "input/keyboard.h"

namespace tumbrill {
namespace {

// "hiscore.hi": a 7-byte header (marker 0xFD, a segment word nobody reads,
// offset word 0, length word) and then the table's 140 bytes.
constexpr int HEADER_SIZE = 7;
constexpr int TABLE_SIZE = sizeof(HighScoreTable);
constexpr uint8_t FILE_MARKER = 0xFD;

[[noreturn]] void fail(const Game& game, const std::string& what) {
    throw FatalError(game.highScoreFile + ": " + what);
}

// The message for a failed save: no room left (or a write that stopped
// short) is "Disk full", as the game has always said; anything else in the
// system's words.
std::string writeFailure(int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == 0) return "Disk full";
    return std::strerror(error);
}

// Reads up to `count` bytes, fewer only at the end of the file. False on a
// read error, with errno set.
bool readUpTo(int fd, uint8_t* into, size_t count, size_t& got) {
    got = 0;
    while (got < count) {
        ssize_t n = read(fd, into + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        errno = 0;
        ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads the whole promised contents; the table changes only when all of it
// is there.
void readScoreFile(Game& game, int fd) {
    std::array<uint8_t, HEADER_SIZE> header{};
    size_t got = 0;
    if (!readUpTo(fd, header.data(), header.size(), got)) fail(game, std::strerror(errno));
    if (got < header.size()) fail(game, "Bad file mode");

    size_t length = header[5] | (header[6] << 8);
    std::vector<uint8_t> data(length);
    if (!readUpTo(fd, data.data(), length, got)) fail(game, std::strerror(errno));
    if (got < length) fail(game, "Bad file mode");

    // A length above the table's size fills the table and no more.
    std::copy_n(data.begin(), std::min<size_t>(length, TABLE_SIZE), reinterpret_cast<uint8_t*>(&game.highScores));
}

// A blank or a minus, then the digits.
std::string scoreText(int32_t score) {
    int64_t value = score;
    char text[16];
    std::snprintf(text, sizeof text, "%c%lld", value < 0 ? '-' : ' ', static_cast<long long>(value < 0 ? -value : value));
    return text;
}

}  // namespace

void loadHighScores(Game& game) {
    int fd = open(game.highScoreFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A first start has no file yet: the table stays empty until Exit
        // writes it.
        if (errno == ENOENT) return;
        fail(game, std::strerror(errno));
    }
    try {
        readScoreFile(game, fd);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
}

// The new file is written beside the old one and renamed over it only once
// it is complete and on the disk, so that a failed save leaves the old
// scores as they were.
void saveHighScores(Game& game) {
    std::array<uint8_t, HEADER_SIZE + TABLE_SIZE> bytes{};
    bytes[0] = FILE_MARKER;
    bytes[5] = TABLE_SIZE & 0xFF;
    bytes[6] = TABLE_SIZE >> 8;
    std::memcpy(bytes.data() + HEADER_SIZE, &game.highScores, TABLE_SIZE);

    std::string temporary = game.highScoreFile + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) fail(game, writeFailure(errno));
    bool written = writeAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written || rename(temporary.c_str(), game.highScoreFile.c_str()) != 0) {
        if (written) error = errno;
        unlink(temporary.c_str());
        fail(game, writeFailure(error));
    }
}

void drawTileBorder(Game& game) {
    for (int x = 0; x <= 320; x += 16) {
        drawBorderTile(game, x, 0);
        drawBorderTile(game, x, 187);
    }
}

void showHighScores(Game& game, int16_t highlightRank) {
    traceScreen(game, "high scores");
    // Drawn unseen, then shown all at once.
    blankPalette(game);
    fillBox(game, 0, 0, to(319, 199), 32);
    for (int rank = 1; rank <= HIGH_SCORE_RANKS; ++rank) {
        const HighScoreEntry& entry = game.highScores.entries[rank - 1];
        auto y = static_cast<int16_t>(40 + 10 * rank);
        int colour = rank == highlightRank ? 11 : 15;
        char label[8];
        std::snprintf(label, sizeof label, " %d.", rank);
        drawBigText(game, label, 60, y, 1, 1, 0, colour);
        std::string line(entry.name.begin(), entry.name.end());
        line.append(".....").append(scoreText(entryScore(entry)));
        drawBigText(game, line, 95, y, 1, 1, 0, colour);
    }
    drawBigText(game, "High Scores:", 70, 20, 2, 1, 0, 15);
    drawTileBorder(game);
    restorePalette(game);
    waitForAnyKey(game);
}

}  // namespace tumbrill
