#include "frontend/recording.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/input_file.h"

namespace tumbrill {
namespace {

constexpr char FORMAT_NAME[] = "tumbrill-recording";
constexpr long FORMAT_VERSION = 1;
constexpr std::string_view HEADER_SHAPE = "\"tumbrill-recording 1 start-level N\"";

std::vector<std::string_view> wordsOf(std::string_view line) {
    constexpr std::string_view BLANKS = " \t\r";
    std::vector<std::string_view> words;
    for (size_t start = line.find_first_not_of(BLANKS); start != std::string_view::npos;
         start = line.find_first_not_of(BLANKS, start)) {
        size_t end = std::min(line.find_first_of(BLANKS, start), line.size());
        words.push_back(line.substr(start, end - start));
        start = end;
    }
    return words;
}

// A whole word as a decimal number; false when it is not one.
bool toNumber(std::string_view word, long& value) {
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// Reads a recording line by line and names the file and the line of the
// first fault it meets.
class RecordingReader {
public:
    explicit RecordingReader(std::string sourceName) : sourceName_(std::move(sourceName)) {}

    std::vector<RecordedGame> read(std::string_view text) {
        std::vector<RecordedGame> games;
        while (!text.empty()) {
            ++lineNumber_;
            size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            std::vector<std::string_view> words = wordsOf(line);
            if (!words.empty() && words[0] == FORMAT_NAME) {
                games.push_back(RecordedGame{readHeader(words), {}});
            } else if (games.empty()) {
                fail("not a tumbrill recording: it must begin with " + std::string(HEADER_SHAPE));
            } else {
                readTick(words, games.back().stream);
            }
        }
        if (games.empty()) fail("an empty file, not a tumbrill recording");
        return games;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw RecordingError(sourceName_ + ":" + std::to_string(std::max(lineNumber_, 1)) + ": " + what);
    }

    int16_t readHeader(const std::vector<std::string_view>& words) const {
        long version = 0, startLevel = 0;
        if (words.size() != 4 || !toNumber(words[1], version) || words[2] != "start-level" ||
            !toNumber(words[3], startLevel))
            fail("a game's header must read " + std::string(HEADER_SHAPE));
        if (version != FORMAT_VERSION)
            fail("recording version " + std::to_string(version) + " is not known here (this game reads version " +
                 std::to_string(FORMAT_VERSION) + ")");
        if (startLevel < 0 || startLevel > 9) fail("start level " + std::to_string(startLevel) + " is not one of 0 to 9");
        return static_cast<int16_t>(startLevel);
    }

    void readTick(const std::vector<std::string_view>& words, std::vector<int16_t>& stream) const {
        long values[3] = {};
        if (words.size() != 3 || !toNumber(words[0], values[0]) || !toNumber(words[1], values[1]) ||
            !toNumber(words[2], values[2]))
            fail("expected three numbers: the scan code, the falling piece and the next piece");
        if (values[0] < 0 || values[0] > 255)
            fail("scan code " + std::to_string(values[0]) + " is not one of 0 to 255");
        for (long piece : {values[1], values[2]}) {
            if (piece < 1 || piece > PIECE_COUNT) fail("piece " + std::to_string(piece) + " is not one of 1 to 7");
        }
        for (long value : values) stream.push_back(static_cast<int16_t>(value));
    }

    std::string sourceName_;
    int lineNumber_ = 0;
};

}  // namespace

std::vector<RecordedGame> parseRecording(std::string_view text, const std::string& sourceName) {
    return RecordingReader(sourceName).read(text);
}

std::vector<RecordedGame> loadRecording(const std::string& path) {
    std::string error;
    std::optional<std::string> text = readInputFile(path, "recording", error);
    if (!text) throw RecordingError(error);
    return parseRecording(*text, path);
}

std::FILE* createRecording(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) throw FatalError(path + ": cannot create the recording: " + std::strerror(errno));
    return file;
}

// Each line goes to disk as soon as it is written, so that a game cut short
// by a closed window is kept up to its last tick.
void recordGameStart(Game& game) {
    if (!game.recording) return;
    std::fprintf(game.recording, "%s %ld start-level %d\n", FORMAT_NAME, FORMAT_VERSION, game.state.startLevel);
    std::fflush(game.recording);
}

void recordTick(Game& game, int16_t key) {
    if (!game.recording) return;
    std::fprintf(game.recording, "%d %d %d\n", key, game.state.currentPiece, game.state.nextPiece);
    std::fflush(game.recording);
}

}  // namespace tumbrill
