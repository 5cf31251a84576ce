// SPDX-License-Identifier: MIT
// Writes the built-in demo game as a recording, for ./benchmark to time
// --verify on, or that game COPIES times over, each a game of its own, for
// the start-up with a recording of many games:
// write_demo_recording FILE [COPIES].
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/builtin_data.h"
#include "frontend/recording_file.h"

int main(int argc, char** argv) {
    using namespace tumbrill;
    const int copies = argc == 3 ? std::atoi(argv[2]) : 1;
    if (argc < 2 || argc > 3 || copies < 1) {
        std::fputs("usage: write_demo_recording FILE [COPIES]\n", stderr);
        return 2;
    }
    std::span<const int16_t> demo = builtinData().subspan(SHAPE_DATA_SIZE, DEMO_STREAM_SIZE);
    std::string game = "tumbrill-recording 1 start-level 0\n";
    for (size_t p = 0; p + 3 <= demo.size(); p += 3) game += tickLine(demo[p], demo[p + 1], demo[p + 2]);
    std::string text;
    for (int i = 0; i < copies; ++i) text += game;
    std::FILE* file = std::fopen(argv[1], "w");
    bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written) std::perror(argv[1]);
    return written ? 0 : 1;
}
