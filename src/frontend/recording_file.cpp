// SPDX-License-Identifier: MIT
#include "frontend/recording_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "files/careful_file.h"
#include "files/input_file.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

constexpr std::string_view HEADER_SHAPE = "\"tumbrill-recording 2 start-level N seed S drawn D\"";
constexpr std::string_view HEADER_SHAPE_1 = "\"tumbrill-recording 1 start-level N\"";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words of a line between blanks, into `words`: a list kept from line to
// line, so that a long recording is read without a list made for each line.
void splitWords(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    for (size_t at = 0;;) {
        while (at < line.size() && isBlank(line[at])) ++at;
        if (at == line.size()) return;
        const size_t start = at;
        while (at < line.size() && !isBlank(line[at])) ++at;
        words.push_back(line.substr(start, at - start));
    }
}

// A whole word as a decimal number; false when it is not one.
bool toNumber(std::string_view word, long& value) {
    // from_chars accepts a leading minus but neither a plus nor blanks, and reports a value that
    // does not fit. It stops quietly at the "x" of "12x", which the comparison with the word's end
    // catches.
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// A whole word of decimal digits; false when it is not one.
bool toUnsigned(std::string_view word, uint64_t& value) {
    // The empty test comes first because word[0] must not be read from an empty word.
    if (word.empty() || word[0] < '0' || word[0] > '9') return false;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// Reads a recording line by line and names the file and the line of the
// first fault it meets.
class RecordingReader {
public:
    explicit RecordingReader(std::string sourceName) : sourceName_(std::move(sourceName)) {}

    std::vector<RecordedGame> read(std::string_view text, std::string* warning) {
        std::vector<RecordedGame> games;
        games.reserve(gamesIn(text));
        while (!text.empty()) {
            ++lineNumber_;
            size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            bool unfinished = end == std::string_view::npos;
            text = unfinished ? std::string_view() : text.substr(end + 1);
            if (!unfinished || games.empty()) {
                readLine(line, text, games);
                continue;
            }
            // The last line has no newline: the recording may have been cut
            // short while it was written.
            try {
                readLine(line, text, games);
            } catch (const RecordingError&) {
                if (warning)
                    *warning =
                        placed(_("the last line is cut short; the games are replayed up to the line before "
                                 "it"));
            }
        }
        if (games.empty()) fail(N_("an empty file, not a tumbrill recording"));
        return games;
    }

private:
    // The games and the ticks of a game the rest of the text can hold, so
    // that the games take the memory they need and no more: a recording may
    // be as large as any file the game reads, and memory is scarce in a
    // browser. A header starts a line; a tick's line is at least "0 1 2".
    static size_t nextHeader(std::string_view text, size_t from) {
        size_t at = text.find(RECORDING_FORMAT_NAME, from);
        while (at != std::string_view::npos && at > 0 && text[at - 1] != '\n')
            at = text.find(RECORDING_FORMAT_NAME, at + 1);
        return at;
    }
    static size_t gamesIn(std::string_view text) {
        size_t count = 0;
        for (size_t at = nextHeader(text, 0); at != std::string_view::npos; at = nextHeader(text, at + 1)) ++count;
        return count;
    }
    static size_t ticksBeforeNextHeader(std::string_view text) {
        std::string_view game = text.substr(0, nextHeader(text, 0));
        size_t lines = std::count(game.begin(), game.end(), '\n') + (!game.empty() && game.back() != '\n');
        return std::min(lines, (game.size() + 1) / 6);
    }

    int line() const { return std::max(lineNumber_, 1); }
    // A message with the file and the line in front of it.
    std::string placed(const std::string& what) const {
        return fill(N_("{1}:{2}: {3}"), {sourceName_, std::to_string(line()), what});
    }

    [[noreturn]] void fail(const char* pattern, std::vector<std::string> parts = {}) const {
        std::string message = placed(fill(pattern, parts));
        throw RecordingError(message, line(), pattern, std::move(parts));
    }

    // One line; `rest` is the text after it.
    void readLine(std::string_view line, std::string_view rest, std::vector<RecordedGame>& games) {
        splitWords(line, words_);
        if (!words_.empty() && words_[0] == RECORDING_FORMAT_NAME) {
            games.push_back(readHeader(words_));
            games.back().stream.reserve(3 * ticksBeforeNextHeader(rest));
        } else if (games.empty()) {
            fail(N_("not a tumbrill recording: it must begin with {1}"), {std::string(HEADER_SHAPE)});
        } else {
            readTick(words_, games.back().stream);
        }
    }

    // A game's header: every field a game starts from.
    RecordedGame readHeader(const std::vector<std::string_view>& words) const {
        long version = 0, startLevel = 0;
        if (words.size() < 2 || !toNumber(words[1], version))
            fail(N_("a game's header must read {1}"), {std::string(HEADER_SHAPE)});
        if (version != 1 && version != RECORDING_FORMAT_VERSION)
            fail(N_("recording version {1} is not known here (this game reads versions 1 and {2})"),
                 {std::to_string(version), std::to_string(RECORDING_FORMAT_VERSION)});
        const std::string_view shape = version == 1 ? HEADER_SHAPE_1 : HEADER_SHAPE;
        if (words.size() < 4 || words[2] != "start-level" || !toNumber(words[3], startLevel) ||
            (version == 1 && words.size() != 4))
            fail(N_("a game's header must read {1}"), {std::string(shape)});
        if (startLevel < 0 || startLevel > 9)
            fail(N_("start level {1} is not one of 0 to 9"), {std::to_string(startLevel)});
        RecordedGame game;
        game.version = static_cast<int>(version);
        game.startLevel = static_cast<int16_t>(startLevel);
        if (version == RECORDING_FORMAT_VERSION) readSeed(words, game);
        return game;
    }

    // "seed S drawn D": S a 32-bit seed, D the numbers drawn from it.
    void readSeed(const std::vector<std::string_view>& words, RecordedGame& game) const {
        uint64_t seed = 0, drawn = 0;
        if (words.size() != 8 || words[4] != "seed" || !toUnsigned(words[5], seed) || words[6] != "drawn" ||
            !toUnsigned(words[7], drawn) || seed > UINT32_MAX || drawn > MAX_DRAWN)
            fail(N_("a version 2 header must end in {1} (S from 0 to 4294967295, D from 0 to {2})"),
                 {"\"seed S drawn D\"", std::to_string(MAX_DRAWN)});
        game.seed = static_cast<uint32_t>(seed);
        game.drawn = drawn;
    }

    void readTick(const std::vector<std::string_view>& words, std::vector<int16_t>& stream) const {
        long values[3] = {};
        if (words.size() != 3 || !toNumber(words[0], values[0]) || !toNumber(words[1], values[1]) ||
            !toNumber(words[2], values[2]))
            fail(N_("expected three numbers: the scan code, the falling piece and the next piece"));
        if (values[0] < 0 || values[0] > 255)
            fail(N_("scan code {1} is not one of 0 to 255"), {std::to_string(values[0])});
        for (long piece : {values[1], values[2]}) {
            if (piece < 1 || piece > PIECE_COUNT) fail(N_("piece {1} is not one of 1 to 7"), {std::to_string(piece)});
        }
        for (long value : values) stream.push_back(static_cast<int16_t>(value));
    }

    std::string sourceName_;
    int lineNumber_ = 0;
    std::vector<std::string_view> words_;  // of the line being read
};

}  // namespace

std::vector<RecordedGame> parseRecording(std::string_view text, const std::string& sourceName, std::string* warning) {
    // A fresh reader for each call starts the line count over. `warning` is written only when a
    // cut last line is dropped, so the caller should pass it in empty.
    return RecordingReader(sourceName).read(text, warning);
}

std::string recordedGameText(const RecordedGame& game) {
    std::string text = game.version == 1 ? std::string(RECORDING_FORMAT_NAME) + " 1 start-level " +
                                               std::to_string(game.startLevel) + "\n"
                                         : gameHeaderLine(game.startLevel, game.seed, game.drawn);
    for (size_t at = 0; at + 2 < game.stream.size(); at += 3)
        text += tickLine(game.stream[at], game.stream[at + 1], game.stream[at + 2]);
    return text;
}

std::string readRecordingFile(const std::string& path) {
    try {
        return readInputFile(path, InputKind::Recording);
    } catch (const FileError& error) {
        throw RecordingError(error.what());
    }
}

std::vector<RecordedGame> loadRecording(const std::string& path, std::string* warning) {
    return parseRecording(readRecordingFile(path), path, warning);
}

}  // namespace tumbrill
