// SPDX-License-Identifier: MIT
// Writes the built-in demo game as a recording, for ./benchmark to time
// --verify on: write_demo_recording FILE.
#include <cstdio>
#include <string>

#include "data/builtin_data.h"
#include "frontend/recording_file.h"

int main(int argc, char** argv) {
    using namespace tumbrill;
    if (argc != 2) {
        std::fputs("usage: write_demo_recording FILE\n", stderr);
        return 2;
    }
    std::span<const int16_t> demo = builtinData().subspan(SHAPE_DATA_SIZE, DEMO_STREAM_SIZE);
    std::string text = "tumbrill-recording 1 start-level 0\n";
    for (size_t p = 0; p + 3 <= demo.size(); p += 3) text += tickLine(demo[p], demo[p + 1], demo[p + 2]);
    std::FILE* file = std::fopen(argv[1], "w");
    bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written) std::perror(argv[1]);
    return written ? 0 : 1;
}
