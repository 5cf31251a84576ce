// SPDX-License-Identifier: MIT
// A run of the program beside the same run made inside this process: the
// game's own entry point (runTumbrill) with the same arguments, in the same
// folder, its code linked in, so that there is no new process, no program
// or library to load and map, and no exit. Rounds alternate which of the
// two goes first, after one of each to warm up; printed are the medians of
// the wall times, of the processor times (user and system: on a shared
// virtual machine the wall time also holds the time the host gave to
// others) and of their ratios in each round, "name value" a line.
//
//   in_process ROUNDS PROGRAM [ARGUMENT...]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/run.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "in_process: %s\n", message.c_str());
    std::exit(2);
}

double millisSince(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

double millis(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double processorMillis() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall and processor milliseconds of one run.
struct Times {
    double wall, processor;
};

Times runProgram(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    auto begin = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) fail("cannot start " + command[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) fail("lost " + command[0]);
    double ms = millisSince(begin);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(command[0] + " did not end with status 0");
    return {ms, millis(usage.ru_utime) + millis(usage.ru_stime)};
}

Times runInProcess(const std::vector<std::string>& args) {
    auto begin = Clock::now();
    double processor = processorMillis();
    int status = tumbrill::runTumbrill(args);
    Times times{millisSince(begin), processorMillis() - processor};
    if (status != 0) fail("the run in process ended with status " + std::to_string(status));
    return times;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) fail("usage: in_process ROUNDS PROGRAM [ARGUMENT...]");
    int rounds = std::atoi(argv[1]);
    if (rounds < 1) fail("ROUNDS must be at least 1");
    std::vector<std::string> command(argv + 2, argv + argc);
    std::vector<std::string> args(command.begin() + 1, command.end());
    runProgram(command);
    runInProcess(args);
    std::vector<double> program, inProcess, ratios, programCpu, inProcessCpu, cpuRatios;
    for (int round = 0; round < rounds; ++round) {
        Times a{}, b{};
        if (round % 2 == 0) {
            a = runProgram(command);
            b = runInProcess(args);
        } else {
            b = runInProcess(args);
            a = runProgram(command);
        }
        program.push_back(a.wall);
        inProcess.push_back(b.wall);
        ratios.push_back(a.wall / b.wall);
        programCpu.push_back(a.processor);
        inProcessCpu.push_back(b.processor);
        cpuRatios.push_back(a.processor / b.processor);
    }
    std::printf("program_ms %.3f\nin_process_ms %.3f\nratio %.3f\n", median(program), median(inProcess),
                median(ratios));
    std::printf("program_cpu_ms %.3f\nin_process_cpu_ms %.3f\ncpu_ratio %.3f\nrounds %d\n", median(programCpu),
                median(inProcessCpu), median(cpuRatios), rounds);
}
