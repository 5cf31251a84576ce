// SPDX-License-Identifier: MIT
// playMusic of each cue into the headless voice. Only the call itself is
// timed, and no call finds the queue full and waits for room: before the
// queue runs short, the next call gets a fresh machine. The landing cue is
// a foreground string ("MF"): its call includes the foreground wait, which
// the headless voice plays out in virtual time (virtual_ms a call).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string_view>

#include "display/music.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using Clock = std::chrono::steady_clock;

// Entries a cue leaves in the queue of an idle voice, the one playing
// included.
int entriesOf(std::string_view cue) {
    test::Machine m;
    playMusic(m.game, cue);
    return m.platform.voiceProgress().waitingEntries + 1;
}

void playCue(benchmark::State& state, std::string_view cue) {
    const int entries = entriesOf(cue);
    auto m = std::make_unique<test::Machine>();
    int64_t virtualMicros = 0;
    for (auto _ : state) {
        // A fresh machine, with an idle voice, before the queue runs short
        // of room for the cue.
        if (m->platform.voiceProgress().waitingEntries + entries > SPEAKER_QUEUE_SIZE)
            m = std::make_unique<test::Machine>();
        const int64_t before = m->platform.virtualMicros();
        const Clock::time_point start = Clock::now();
        playMusic(m->game, cue);
        const Clock::time_point end = Clock::now();
        virtualMicros += m->platform.virtualMicros() - before;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["virtual_ms"] =
        benchmark::Counter(static_cast<double>(virtualMicros) / 1000.0, benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(playCue, rotate, TUNE_ROTATE)->UseManualTime();
BENCHMARK_CAPTURE(playCue, land, TUNE_LAND)->UseManualTime();
BENCHMARK_CAPTURE(playCue, lineClear, TUNE_LINE_CLEAR)->UseManualTime();

}  // namespace
}  // namespace tumbrill
