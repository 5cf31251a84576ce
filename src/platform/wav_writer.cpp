#include "platform/wav_writer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tumbrill {
namespace {

void put16(uint8_t* p, uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

WavWriter::WavWriter(const std::string& path, int sampleRate)
    : file_(std::fopen(path.c_str(), "wb")), sampleRate_(sampleRate) {
    if (!file_) throw std::runtime_error(path + ": " + std::strerror(errno));
    writeHeader();
}

WavWriter::~WavWriter() {
    writeHeader();
    std::fclose(file_);
}

void WavWriter::write(const int16_t* samples, size_t count) {
    uint8_t bytes[2 * 1024];
    while (count > 0) {
        size_t n = count < 1024 ? count : 1024;
        for (size_t i = 0; i < n; ++i) put16(bytes + 2 * i, static_cast<uint16_t>(samples[i]));
        std::fwrite(bytes, 2, n, file_);
        samples += n;
        count -= n;
        samples_ += n;
    }
}

// The header carries the data size, so it is written again at the end.
void WavWriter::writeHeader() {
    uint32_t dataBytes = static_cast<uint32_t>(samples_ * 2);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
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
    long end = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file_);
    if (end > static_cast<long>(sizeof h)) std::fseek(file_, end, SEEK_SET);
    std::fflush(file_);
}

}  // namespace tumbrill
