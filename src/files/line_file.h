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
#include "platform/translate.h"

namespace tumbrill {

// The sentences a line file's failures are told in, each whole: "{1}" is
// the file, "{2}" the system's reason.
struct LineFileWords {
    const char* cannotCreate;
    const char* cannotWrite;
};
inline constexpr LineFileWords TRACE_FILE{N_("{1}: cannot create the trace: {2}"),
                                          N_("{1}: cannot write the trace: {2}")};
inline constexpr LineFileWords RECORDING_FILE{N_("{1}: cannot create the recording: {2}"),
                                              N_("{1}: cannot write the recording: {2}")};

class LineFile {
public:
    // Creates or empties the file; throws OutputError naming it, in the
    // `words` of what it is (TRACE_FILE, RECORDING_FILE), when it cannot.
    LineFile(const std::string& path, const LineFileWords& words, OutputReport& report);
    // Takes over a file that is open already (a temporary file), as `name`.
    LineFile(std::FILE* file, std::string name, const LineFileWords& words, OutputReport& report);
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
    LineFileWords words_;
    OutputReport& report_;
    long written_ = 0;  // the bytes of whole lines in the file
    bool failed_ = false;
};

}  // namespace tumbrill
