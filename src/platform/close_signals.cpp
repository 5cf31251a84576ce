// SPDX-License-Identifier: MIT
#include "platform/close_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tumbrill {
namespace {

volatile std::sig_atomic_t signalled = 0;
// A byte for each close signal, for the watch over a message box.
int wakeUp[2] = {-1, -1};

extern "C" void onCloseSignal(int) {
    signalled = 1;
    if (wakeUp[1] >= 0) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(wakeUp[1], &byte, 1);  // a full pipe has bytes enough
        errno = saved;
    }
}

extern "C" void onBrokenPipe(int) {}

// The processes this one started, and the ones they started, as /proc
// tells them: a message box's helpers.
std::vector<pid_t> descendants() {
    std::map<pid_t, std::vector<pid_t>> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // PID (NAME) STATE PARENT ...: the name may hold spaces and brackets.
        const size_t end = line.rfind(')');
        if (end == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(line.c_str() + end + 1, " %c %ld", &state, &parent) == 2)
            children[static_cast<pid_t>(parent)].push_back(static_cast<pid_t>(std::atol(name.c_str())));
    }
    std::vector<pid_t> found;
    std::vector<pid_t> parents{getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (pid_t child : children[parent]) {
            found.push_back(child);
            parents.push_back(child);
        }
    }
    return found;
}

}  // namespace

void watchCloseSignals() {
    if (wakeUp[0] < 0 && pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) wakeUp[0] = wakeUp[1] = -1;
    std::signal(SIGINT, onCloseSignal);
    std::signal(SIGTERM, onCloseSignal);
    std::signal(SIGHUP, onCloseSignal);  // the terminal closed
}

bool closeSignalled() { return signalled != 0; }

bool showUnlessClosed(const std::function<void()>& show) {
    if (closeSignalled()) return true;
    int stop[2];
    if (wakeUp[0] < 0 || pipe2(stop, O_CLOEXEC) != 0) {
        show();
        return closeSignalled();
    }
    std::thread watch([&stop] {
        pollfd ends[2] = {{wakeUp[0], POLLIN, 0}, {stop[0], POLLIN, 0}};
        for (;;) {
            // Once a close signal came, the box's processes are ended again
            // and again until the box is closed: SDL may not have started
            // them yet.
            if (poll(ends, 2, closeSignalled() ? 50 : -1) < 0 && errno != EINTR) return;
            if (ends[1].revents) return;
            char bytes[64];
            while (read(wakeUp[0], bytes, sizeof bytes) > 0) {}
            if (closeSignalled())
                for (pid_t process : descendants()) kill(process, SIGKILL);
        }
    });
    show();
    close(stop[1]);
    watch.join();
    close(stop[0]);
    return closeSignalled();
}

void catchBrokenPipes() {
    struct sigaction action = {};
    // Exec resets a handled signal to its default, whereas SIG_IGN would be inherited.
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace tumbrill
