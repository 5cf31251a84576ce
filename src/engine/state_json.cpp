// SPDX-License-Identifier: MIT
#include "engine/state_json.h"
#include "platform/translate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace tumbrill {

// Builds the JSON text by hand in memory, scalars first, then the well row by row and the ranks,
// and writes it to a file in one go. Only numbers and fixed keys go into the text, so nothing
// needs escaping. The caller's error string is set only when writing fails.
std::string stateJson(const Game& game) {
    const GameState& s = game.state;
    std::ostringstream out;
    out << "{\n";
    // The comma after every value is valid JSON only because the board array always follows the
    // last scalar.
    auto field = [&](const char* name, long value) { out << "  \"" << name << "\": " << value << ",\n"; };
    field("score", s.score);
    field("totalLines", s.totalLines);
    field("linesSinceLevel", s.linesSinceLevel);
    field("pieceX", s.pieceX);
    field("pieceY", s.pieceY);
    field("currentPiece", s.currentPiece);
    field("nextPiece", s.nextPiece);
    field("rotation", s.rotation);
    field("dropDelay", s.dropDelay);
    field("level", s.level);
    field("startLevel", s.startLevel);
    field("gravityCount", s.gravityCount);
    field("delayCallCount", s.delayCallCount);
    field("lastScanCode", s.lastScanCode);
    field("previousDraw", s.previousDraw);
    out << "  \"board\": [\n";
    for (int row = 1; row <= BOARD_ROWS; ++row) {
        out << "    [";
        for (int col = 1; col <= BOARD_COLUMNS; ++col) out << (col > 1 ? ", " : "") << game.board(col, row);
        out << "]" << (row < BOARD_ROWS ? "," : "") << "\n";
    }
    out << "  ],\n  \"highScores\": [\n";
    for (int rank = 0; rank < HIGH_SCORE_RANKS; ++rank) {
        const HighScoreEntry& e = game.highScores.entries[rank];
        out << "    {\"name\": [";
        // Names go out as ten byte values, since code page 437 bytes need not be valid JSON text.
        // Without the int cast a uint8_t would print as a character.
        for (int i = 0; i < NAME_LENGTH; ++i) out << (i ? ", " : "") << int(e.name[i]);
        out << "], \"score\": " << entryScore(e) << "}" << (rank + 1 < HIGH_SCORE_RANKS ? "," : "") << "\n";
    }
    out << "  ]\n}\n";
    return out.str();
}

bool writeStateJson(const Game& game, const std::string& path, std::string& error) {
    std::string text = stateJson(game);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = fill("{1}: cannot write the state: {2}", {path, std::strerror(errno)});
        return false;
    }
    // Clears any earlier value, so that the reason read below comes from the write or flush; EIO
    // stands in when neither sets one.
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    int reason = errno ? errno : EIO;
    // Closes the file even after a failed write. A failure here counts too, but it does not
    // replace the reason for an earlier one.
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = errno ? errno : EIO;
    }
    if (!written) error = fill("{1}: cannot write the state: {2}", {path, std::strerror(reason)});
    return written;
}

}  // namespace tumbrill
