// SPDX-License-Identifier: MIT
#include "platform/wav_writer.h"
#include "platform/translate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tumbrill {
namespace {

// The length a header declares when it cannot know it: a stream.
constexpr uint32_t UNKNOWN_LENGTH = 0xFFFFFFFFu;

// Low byte first, as WAV requires, whatever the host's byte order: 0x1234 is stored as 34 12.
void put16(uint8_t* p, uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

WavWriter::WavWriter(const std::string& path, int sampleRate, OutputReport& report, uint64_t maxDataBytes)
    : file_(std::fopen(path.c_str(), "wb")),
      path_(path),
      report_(report),
      sampleRate_(sampleRate),
      maxDataBytes_(std::min(maxDataBytes, MAX_DATA_BYTES)) {
    if (!file_) throw OutputError(fill("{1}: cannot create the sound file: {2}", {path, std::strerror(errno)}));
    struct stat info {};
    // Only a regular file can be rewound in finish(), so its header starts with length 0 and gets
    // the real one there; a pipe's first header is final.
    seekable_ = fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode);
    writeHeader(seekable_ ? 0 : UNKNOWN_LENGTH);
}

// Closes the file if finish() did not get to it, without updating the sizes in the header.
WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

void WavWriter::write(std::span<const int16_t> samples) {
    if (failed_ || full_) return;
    // Whole samples that still fit: with a limit of 5 bytes and one sample written, (5 - 2) / 2
    // leaves room for 1.
    uint64_t room = (maxDataBytes_ - samples_ * 2) / 2;
    if (samples.size() > room) {
        samples = samples.first(static_cast<size_t>(room));
        // Later calls return at once, so the message appears a single time.
        full_ = true;
        std::fprintf(stderr, "tumbrill: %s\n",
                     fill("{1}: a WAV file holds at most 4 GiB of sound; the rest is left out", {path_}).c_str());
    }
    uint8_t bytes[2 * 1024];
    while (!samples.empty()) {
        const size_t n = std::min<size_t>(samples.size(), 1024);
        for (size_t i = 0; i < n; ++i) put16(bytes + 2 * i, static_cast<uint16_t>(samples[i]));
        if (std::fwrite(bytes, 2, n, file_) != n) return fail(errno);
        samples = samples.subspan(n);
        samples_ += n;
    }
}

void WavWriter::finish() {
    if (!file_) return;
    if (seekable_ && !failed_) {
        if (std::fseek(file_, 0, SEEK_SET) != 0) return fail(errno);
        writeHeader(static_cast<uint32_t>(samples_ * 2));
    }
    std::FILE* file = file_;
    // Cleared before closing, so that neither a second finish() nor the destructor closes the file
    // again.
    file_ = nullptr;
    // Keeps an older error from being reported if fclose fails without setting errno; EIO then
    // stands in.
    errno = 0;
    if (std::fclose(file) != 0 && !failed_) {
        failed_ = true;
        report_.failed(fill("{1}: cannot write the sound file: {2}", {path_, std::strerror(errno ? errno : EIO)}));
    }
}

void WavWriter::writeHeader(uint32_t dataBytes) {
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 1000 samples give 2000 data bytes and 2036
    // here. The unknown length is passed through, since adding 36 would wrap it round.
    put32(h + 4, dataBytes == UNKNOWN_LENGTH ? UNKNOWN_LENGTH : 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // mono
    put32(h + 24, static_cast<uint32_t>(sampleRate_));
    put32(h + 28, static_cast<uint32_t>(sampleRate_ * 2));
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
    // Flushing brings a write error to light here rather than at some later write.
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h || std::fflush(file_) != 0) fail(errno);
}

// Reports just the first failure; from then on write() drops its samples and finish() leaves the
// header alone.
void WavWriter::fail(int error) {
    if (failed_) return;
    failed_ = true;
    report_.failed(fill("{1}: cannot write the sound file: {2}", {path_, std::strerror(error ? error : EIO)}));
}

}  // namespace tumbrill
