// SPDX-License-Identifier: MIT
// Where the files the program writes as it runs (the trace, a recording,
// the sound, screenshots, state dumps) report that they failed.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tumbrill {

// An output file that could not be created: the message names the file
// and the system's reason. Nothing has run yet; the program ends with
// status 1.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown out of a write in a headless run, which ends at once, status 1.
struct OutputFailed {};

class OutputReport {
public:
    // `tell` tells the player of a failure as it happens; by default it
    // goes to stderr.
    OutputReport() = default;
    explicit OutputReport(std::function<void(const std::string&)> tell) : tell_(std::move(tell)) {}

    // A headless run ends at the first failure; in a window the player
    // keeps playing and hears of it again when the program ends.
    void endRunAtOnce() { endRunAtOnce_ = true; }

    // Tells of the failure at once and keeps it for the end of the run; in
    // a headless run, throws OutputFailed.
    void failed(const std::string& message);

    bool anyFailed() const { return !failures_.empty(); }
    // Repeats every failure as the program ends, after a run that went on.
    void repeat() const;

private:
    std::function<void(const std::string&)> tell_;
    bool endRunAtOnce_ = false;
    std::vector<std::string> failures_;
};

}  // namespace tumbrill
