// SPDX-License-Identifier: MIT
#include "files/line_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tumbrill {

LineFile::LineFile(const std::string& path, const LineFileWords& words, OutputReport& report)
    : file_(std::fopen(path.c_str(), "w")), name_(path), words_(words), report_(report) {
    if (!file_) throw OutputError(fill(words_.cannotCreate, {path, std::strerror(errno)}));
    // Unbuffered: each line is one write, and is on the disk once written.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

LineFile::LineFile(std::FILE* file, std::string name, const LineFileWords& words, OutputReport& report)
    : file_(file), name_(std::move(name)), words_(words), report_(report) {
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

LineFile::~LineFile() {
    if (file_) std::fclose(file_);
}

void LineFile::writeLine(std::string_view line) {
    if (failed_ || !file_) return;
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size()) {
        written_ += static_cast<long>(line.size());
        return;
    }
    int error = errno ? errno : EIO;
    // Part of the line may have gone out: cut the file back to its last
    // whole line (not possible on a pipe, where the reader sees the cut).
    if (::ftruncate(fileno(file_), written_) == 0) std::fseek(file_, written_, SEEK_SET);
    fail(error);
}

void LineFile::close() {
    if (!file_) return;
    errno = 0;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed && !failed_) fail(errno ? errno : EIO);
}

void LineFile::fail(int error) {
    failed_ = true;
    report_.failed(fill(words_.cannotWrite, {name_, std::strerror(error)}));
}

}  // namespace tumbrill
