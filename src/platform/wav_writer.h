// 16-bit mono PCM WAV files of what the speaker voice played.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tumbrill {

class WavWriter {
public:
    // Opens the file; throws std::runtime_error naming it on failure.
    WavWriter(const std::string& path, int sampleRate);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(const int16_t* samples, size_t count);

private:
    void writeHeader();
    std::FILE* file_;
    int sampleRate_;
    uint64_t samples_ = 0;
};

}  // namespace tumbrill
