// SPDX-License-Identifier: MIT
// Starts a program and measures it from outside, for ./bench. Prints one
// "name value" line per figure.
//
//   process_probe startup --preload PROBE.so [--runs N] -- COMMAND...
//       time from fork to the first whole title screen in the window, as
//       reported by present_probe through a pipe; the program is killed
//       then. startup_ms_median, startup_ms_min, startup_ms_max.
//   process_probe watch [--settle S] [--measure M] -- COMMAND...
//       lets the program run S seconds, then measures its CPU time over M
//       seconds (all threads), reads its VmHWM, ends it with SIGTERM and
//       waits: cpu_share (of one core), vmhwm_kib, maxrss_kib, exit_status.
//   process_probe run [--runs N] -- COMMAND...
//       runs the program to its end N times (default 10), its standard
//       output to /dev/null: the medians
//       wall_s, cpu_s, the spread wall_s_min, wall_s_max, the largest
//       maxrss_kib, and the first exit_status that was not 0.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "process_probe: %s\n", message.c_str());
    std::exit(1);
}

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void sleepSeconds(double seconds) {
    timespec span{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    while (nanosleep(&span, &span) != 0) {}
}

// Forks and runs the command; `environment` holds extra NAME=VALUE pairs.
// With `quiet` its standard output goes to /dev/null, away from the figures.
pid_t start(const std::vector<std::string>& command, const std::vector<std::string>& environment = {},
            bool quiet = false) {
    pid_t pid = fork();
    if (pid < 0) fail(std::strerror(errno));
    if (pid == 0) {
        for (const std::string& pair : environment) putenv(const_cast<char*>(pair.c_str()));
        if (quiet && !std::freopen("/dev/null", "w", stdout)) _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

struct Ended {
    int status;
    rusage usage;
};

Ended waitFor(pid_t pid) {
    Ended e{};
    if (wait4(pid, &e.status, 0, &e.usage) != pid) fail("wait4: " + std::string(std::strerror(errno)));
    return e;
}

int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

double cpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The time on the processor of each thread of a running process, in
// nanoseconds (schedstat's first field), by thread id: precise where the
// ticks of /proc/PID/stat would count a quiet process in whole 10 ms.
std::map<std::string, unsigned long long> threadTimes(pid_t pid) {
    std::map<std::string, unsigned long long> times;
    std::error_code error;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream file(entry.path() / "schedstat");
        unsigned long long ns = 0;
        if (file >> ns) times[entry.path().filename().string()] = ns;
    }
    if (times.empty()) fail("cannot read " + tasks);
    return times;
}

// The processor time the threads took between two readings, in seconds;
// a thread that ended between them counts with none of its time.
double cpuSecondsBetween(const std::map<std::string, unsigned long long>& before,
                         const std::map<std::string, unsigned long long>& after) {
    unsigned long long ns = 0;
    for (const auto& [thread, time] : after) {
        auto it = before.find(thread);
        ns += time - (it == before.end() ? 0 : std::min(time, it->second));
    }
    return static_cast<double>(ns) / 1e9;
}

long statusKib(pid_t pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

struct Arguments {
    std::string preload;
    int runs = 10;
    double settle = 3;
    double measure = 10;
    std::vector<std::string> command;
};

Arguments parse(int argc, char** argv) {
    Arguments a;
    int i = 2;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc) fail(option + " wants a value");
        std::string value = argv[++i];
        if (option == "--preload") a.preload = value;
        else if (option == "--runs") a.runs = std::max(1, std::stoi(value));
        else if (option == "--settle") a.settle = std::stod(value);
        else if (option == "--measure") a.measure = std::stod(value);
        else fail("unknown option " + option);
    }
    for (++i; i < argc; ++i) a.command.push_back(argv[i]);
    if (a.command.empty()) fail("no command after --");
    return a;
}

// Milliseconds from fork to the report of the first whole title screen.
double oneStartup(const Arguments& a) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) fail(std::strerror(errno));
    const double forked = monotonicSeconds();
    pid_t pid = start(a.command, {"LD_PRELOAD=" + a.preload, "TUMBRILL_PROBE_FD=" + std::to_string(pipeFds[1])});
    close(pipeFds[1]);
    pollfd ready{pipeFds[0], POLLIN, 0};
    char line[32] = {};
    ssize_t got = poll(&ready, 1, 20000) == 1 ? read(pipeFds[0], line, sizeof line - 1) : -1;
    close(pipeFds[0]);
    kill(pid, SIGKILL);
    waitFor(pid);
    if (got <= 0) fail("the program showed no title screen within 20 s");
    return (std::strtod(line, nullptr) / 1e9 - forked) * 1000.0;
}

void startup(const Arguments& a) {
    if (a.preload.empty()) fail("startup wants --preload");
    std::vector<double> ms;
    for (int i = 0; i < a.runs; ++i) ms.push_back(oneStartup(a));
    std::sort(ms.begin(), ms.end());
    std::printf("startup_ms_median %.1f\nstartup_ms_min %.1f\nstartup_ms_max %.1f\n", ms[ms.size() / 2], ms.front(),
                ms.back());
}

void watch(const Arguments& a) {
    pid_t pid = start(a.command);
    sleepSeconds(a.settle);
    const auto cpuBefore = threadTimes(pid);
    const double before = monotonicSeconds();
    sleepSeconds(a.measure);
    const auto cpuAfter = threadTimes(pid);
    const double after = monotonicSeconds();
    const long hwm = statusKib(pid, "VmHWM");
    kill(pid, SIGTERM);
    Ended e = waitFor(pid);
    std::printf("cpu_share %.5f\nvmhwm_kib %ld\nmaxrss_kib %ld\nexit_status %d\n",
                cpuSecondsBetween(cpuBefore, cpuAfter) / (after - before), hwm, e.usage.ru_maxrss,
                exitStatus(e.status));
}

void run(const Arguments& a) {
    std::vector<double> walls, cpus;
    long maxrss = 0;
    int status = 0;
    for (int i = 0; i < a.runs; ++i) {
        const double begin = monotonicSeconds();
        Ended e = waitFor(start(a.command, {}, true));
        walls.push_back(monotonicSeconds() - begin);
        cpus.push_back(cpuSeconds(e.usage));
        maxrss = std::max(maxrss, e.usage.ru_maxrss);
        if (status == 0) status = exitStatus(e.status);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("wall_s %.4f\nwall_s_min %.4f\nwall_s_max %.4f\ncpu_s %.4f\nmaxrss_kib %ld\nexit_status %d\n",
                walls[walls.size() / 2], walls.front(), walls.back(), cpus[cpus.size() / 2], maxrss, status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: process_probe startup|watch|run [options] -- COMMAND...");
    const std::string mode = argv[1];
    const Arguments a = parse(argc, argv);
    if (mode == "startup") startup(a);
    else if (mode == "watch") watch(a);
    else if (mode == "run") run(a);
    else fail("unknown mode " + mode);
}
