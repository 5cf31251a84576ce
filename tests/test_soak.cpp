// SPDX-License-Identifier: MIT
// A long headless run of the whole program in one process: first the menu
// waits, the demo plays and the menu comes back, over fifty times; then one
// game after another, each to its end, with a name typed into the table.
// Through all of it the memory in use must not grow, every demo must play
// the same, and (in the sanitizer build) nothing may leak.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/test_support.h"
#include "support/trace_reader.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#ifdef UNDER_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace tumbrill {
namespace {

using test::NOON;
constexpr double DEMOS_UNTIL = 4600;  // seconds of menu and demo: 52 cycles
constexpr double GAMES_UNTIL = 5600;  // then games: about 40, 30 of them with a name
constexpr double SAMPLE_EVERY = 1;
constexpr double WINDOW = 100;  // longer than a cycle of menu and demo, and than a game

// The start level goes to 9 for quick games. No key then until the demos
// have played; after that, every two seconds, N, A, B, C and Enter, which
// move every screen of a game on: Enter starts a game from the menu, the
// letters and Enter give a name, any of them closes the high-score table,
// N answers "Play Again?", and during play none of them does anything.
std::string soakScript() {
    std::ostringstream s;
    auto press = [&s](double t, const char* key) {
        s << "at " << t << " down " << key << "\nat " << t + 0.08 << " up " << key << "\n";
    };
    press(0.5, "Down");
    for (int i = 0; i < 9; ++i) press(1 + 0.5 * i, "Right");
    press(6, "Up");
    for (double t = DEMOS_UNTIL; t < GAMES_UNTIL; t += 2)
        s << "at " << t << " type \"N\"\nat " << t + 0.5 << " type \"ABC\"\nat " << t + 1.5 << " tap Enter\n";
    s << "at " << GAMES_UNTIL << " close\n";
    return s.str();
}

long residentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) * 1024;
    return -1;
}

long heapBytesInUse() {
#ifdef UNDER_ADDRESS_SANITIZER
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

struct MemorySample {
    double seconds;
    long resident;
    long heap;
};

// The least memory of each window: what the program holds when nothing is
// in flight, which every window has at some moment.
std::vector<MemorySample> baselines(const std::vector<MemorySample>& samples) {
    std::vector<MemorySample> lows;
    for (const MemorySample& s : samples) {
        auto window = static_cast<size_t>(s.seconds / WINDOW);
        if (lows.size() <= window) lows.push_back({window * WINDOW, s.resident, s.heap});
        lows.back().resident = std::min(lows.back().resident, s.resident);
        lows.back().heap = std::min(lows.back().heap, s.heap);
    }
    return lows;
}

struct Growth {
    long heap = 0;
    long resident = 0;
};

// How far the windows from..to-1 rose above the first of them.
Growth growth(const std::vector<MemorySample>& lows, size_t from, size_t to) {
    Growth g;
    for (size_t i = from; i < to; ++i) {
        g.heap = std::max(g.heap, lows[i].heap - lows[from].heap);
        g.resident = std::max(g.resident, lows[i].resident - lows[from].resident);
    }
    return g;
}

// The trace without the tick, wait and cue lines, which are most of it.
std::vector<test::TraceEvent> screensAndLandings(std::FILE* trace) {
    std::rewind(trace);
    std::string kept;
    char line[512];
    while (std::fgets(line, sizeof line, trace)) {
        std::string_view l(line);
        if (l.find("\"screen\"") != l.npos || l.find("\"landing\"") != l.npos || l.find("\"lineClear\"") != l.npos)
            kept += l;
    }
    return test::parseTrace(kept);
}

// What one demo did: each landing and each line clear, without the times.
using Outcome = std::vector<std::string>;

std::string describe(const test::TraceEvent& e) {
    std::ostringstream s;
    s << e.event;
    for (const auto& [key, value] : e.numbers)
        if (key != "step") s << " " << key << "=" << value;
    for (int row : e.rows) s << " row " << row;
    return s.str();
}

TEST(Soak, FiftyDemosAndTwentyGamesInOneRunLeaveMemoryAsItWas) {
    test::ScratchFolder folder;
    test::Machine m(soakScript(), NOON);
    std::vector<double> times;
    for (double t = SAMPLE_EVERY; t < GAMES_UNTIL; t += SAMPLE_EVERY) times.push_back(t);
    // Written in place, so that the samples take no more memory as the run goes on.
    std::vector<MemorySample> samples(times.size());
    size_t taken = 0;
    test::sampleAt(m, times, [&](const Game&, double t) { samples[taken++] = {t, residentBytes(), heapBytesInUse()}; });
    LineFile trace(std::tmpfile(), "a temporary file", TRACE_FILE, m.platform.outputs);
    m.game.trace = &trace;

    ASSERT_EQ(playProgram(m.game), 0);
    samples.resize(taken);

    // The demos: every one that ended by itself played the same.
    const int64_t keysStep = clockStepAt(NOON + static_cast<int64_t>(DEMOS_UNTIL * 100));
    std::vector<Outcome> demos;
    bool inDemo = false;
    std::string screen;
    int games = 0, gamesOver = 0, namesEntered = 0;
    for (const test::TraceEvent& e : screensAndLandings(trace.file())) {
        if (e.event == "screen") {
            if (inDemo && e["step"] >= keysStep) demos.pop_back();  // cut short by the first key
            inDemo = e.name == "demo" && e["step"] < keysStep;
            if (inDemo) demos.emplace_back();
            games += e.name == "game";
            gamesOver += e.name == "game over";
            namesEntered += e.name == "high scores" && screen == "game over";
            screen = e.name;
        } else if (inDemo) {
            demos.back().push_back(describe(e));
        }
    }
    m.game.trace = nullptr;
    ASSERT_GE(demos.size(), 50u);
    ASSERT_FALSE(demos.front().empty());
    for (size_t i = 1; i < demos.size(); ++i) EXPECT_EQ(demos[i], demos.front()) << "demo " << i + 1;

    // The games: each played to its end, most with a name typed in.
    std::printf("%zu demos alike, %d games, %d names entered\n", demos.size(), games, namesEntered);
    EXPECT_GE(namesEntered, 20);
    EXPECT_GE(gamesOver, games - 1) << "only the last game may be cut short by the end of the run";
    std::string table = test::readFile("hiscore.hi");
    ASSERT_EQ(table.size(), 147u);
    for (int rank = 0; rank < 10; ++rank) {
        std::string name = table.substr(7 + 14 * rank, 10);
        EXPECT_EQ(name.find_first_not_of("NABC "), std::string::npos) << "rank " << rank + 1 << ": " << name;
    }

    // The memory: what the program holds between its screens stays as it
    // was after the first cycles, through the demos, and as it was after
    // the first game, through the games.
    std::vector<MemorySample> lows = baselines(samples);
    ASSERT_GE(lows.size(), 50u);
    const size_t firstGames = static_cast<size_t>(DEMOS_UNTIL / WINDOW) + 1;
    Growth demoGrowth = growth(lows, 2, firstGames - 1);
    Growth gameGrowth = growth(lows, firstGames, lows.size());
    for (size_t i = 0; i < lows.size(); i += 5)
        std::printf("at %4.0f s: resident %ld KiB, heap in use %ld KiB\n", lows[i].seconds, lows[i].resident / 1024,
                    lows[i].heap / 1024);
    std::printf("growth over the demos: heap %ld bytes, resident %ld bytes; over the games: heap %ld, resident %ld\n",
                demoGrowth.heap, demoGrowth.resident, gameGrowth.heap, gameGrowth.resident);
    EXPECT_LE(demoGrowth.heap, 0) << "the heap in use grew from demo to demo";
    EXPECT_LE(gameGrowth.heap, 0) << "the heap in use grew from game to game";
#ifdef UNDER_ADDRESS_SANITIZER
    // The sanitizer keeps freed memory aside for a while, so the resident
    // size says nothing here; the leak check does instead.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "leaks: see the sanitizer's report";
#else
    EXPECT_LE(std::max(demoGrowth.resident, gameGrowth.resident), 256 * 1024) << "the resident size grew";
#endif
}

}  // namespace
}  // namespace tumbrill
