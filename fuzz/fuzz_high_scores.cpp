// SPDX-License-Identifier: MIT
// The high-score loader on any file contents. A file that holds its 7-byte
// header and all the data its length word promises fills the table from
// that data, at most 140 bytes of it; any shorter file is reported as
// "Bad file mode" and leaves the table as it was. Nothing else may come out
// of the loader, and nothing beside the table may change.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "backends/headless/headless_platform.h"
#include "frontend/score_file.h"

namespace {

using namespace tumbrill;

constexpr size_t HEADER_SIZE = 7;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "high-score loader: %s\n", what);
    std::abort();
}

// The file lives in memory and is opened by name through /proc.
const std::string& scoreFileWith(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("hiscore.hi", 0);
    static const std::string name = "/proc/self/fd/" + std::to_string(fd);
    require(fd >= 0, "no memory file");
    require(ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size), "cannot write the file");
    return name;
}

bool isZero(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HeadlessPlatform platform{HeadlessOptions{}};  // the loader never asks it anything
    // On the heap, so that the sanitizer's guard zones lie right around it.
    auto game = std::make_unique<Game>(platform);
    game->highScoreFile = scoreFileWith(data, size);

    const size_t length = size >= HEADER_SIZE ? data[5] | (data[6] << 8) : 0;
    const bool whole = size >= HEADER_SIZE && size - HEADER_SIZE >= length;
    std::array<uint8_t, sizeof(HighScoreTable)> expected{};
    if (whole) std::copy_n(data + HEADER_SIZE, std::min(length, expected.size()), expected.begin());

    try {
        loadHighScores(*game);
        require(whole, "a short file was accepted");
        require(std::memcmp(&game->highScores, expected.data(), expected.size()) == 0,
                "the table differs from the file's data");
    } catch (const FatalError& error) {
        require(!whole, "a whole file was refused");
        require(error.what() == game->highScoreFile + ": Bad file mode", "the wrong message for a short file");
        require(isZero(&game->highScores, sizeof(HighScoreTable)), "a refused file changed the table");
    }
    // The neighbours of the table in memory.
    require(isZero(&game->demoStream, sizeof(DemoStream)), "the demo stream changed");
    require(game->text.row == 1 && game->text.column == 1 && game->text.colour == 15, "the text state changed");
    require(game->music.tempo == 120 && game->music.octave == 4, "the music settings changed");
    return 0;
}
