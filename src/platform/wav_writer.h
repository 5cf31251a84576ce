// SPDX-License-Identifier: MIT
// 16-bit mono PCM WAV files of what the speaker voice played.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "files/output_report.h"

namespace tumbrill {

class WavWriter {
public:
    // The most sample data a WAV file's 32-bit sizes can declare.
    static constexpr uint64_t MAX_DATA_BYTES = 0xFFFFFFFFu - 36 - 1;

    // Opens the file; throws OutputError naming it on failure. Write
    // failures go to `report`. Sound past `maxDataBytes` is left out.
    WavWriter(const std::string& path, int sampleRate, OutputReport& report, uint64_t maxDataBytes = MAX_DATA_BYTES);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(std::span<const int16_t> samples);
    // Writes the final sizes into the header and closes the file.
    void finish();

private:
    void writeHeader(uint32_t dataBytes);
    void fail(int error);

    std::FILE* file_;
    std::string path_;
    OutputReport& report_;
    int sampleRate_;
    uint64_t maxDataBytes_;
    bool seekable_ = false;  // a pipe's header declares an unknown length
    bool failed_ = false;
    bool full_ = false;
    uint64_t samples_ = 0;
};

}  // namespace tumbrill
