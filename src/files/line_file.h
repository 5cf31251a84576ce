// SPDX-License-Identifier: MIT
// A text file the program writes line by line as it runs: the trace, a
// recording. Each line reaches the file in one write, so that whoever reads
// it finds whole lines; a write that fails part-way is cut back off again.
// The first failure goes to the OutputReport, and the file takes no more.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "files/output_report.h"

namespace tumbrill {

class LineFile {
public:
    // Creates or empties the file; throws OutputError naming it, as a
    // `what` ("trace", "recording"), when it cannot.
    LineFile(const std::string& path, std::string what, OutputReport& report);
    // Takes over a file that is open already (a temporary file), as `name`.
    LineFile(std::FILE* file, std::string name, std::string what, OutputReport& report);
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // `line` ends with its newline.
    void writeLine(std::string_view line);
    // Closes the file, reporting a failure to close it.
    void close();
    std::FILE* file() const { return file_; }

private:
    void fail(int error);

    std::FILE* file_;
    std::string name_;
    std::string what_;
    OutputReport& report_;
    long written_ = 0;  // the bytes of whole lines in the file
    bool failed_ = false;
};

}  // namespace tumbrill
