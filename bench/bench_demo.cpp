// SPDX-License-Identifier: MIT
// The whole attract-mode demo replayed on the headless machine, from a
// fresh machine to the end of the recording, and how much faster than real
// time that is: the replay's virtual seconds per real second.
#include <benchmark/benchmark.h>

#include <memory>

#include "frontend/demo.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

constexpr int32_t SCORE_AT_THE_END = 3060;

void replayTheDemo(benchmark::State& state) {
    double virtualSeconds = 0;
    for (auto _ : state) {
        auto m = std::make_unique<test::Machine>();
        test::prepareGame(m->game);
        loadDemoStream(m->game);
        runDemo(m->game);
        if (m->game.state.score != SCORE_AT_THE_END) {
            state.SkipWithError("the demo did not play to its end");
            return;
        }
        virtualSeconds += static_cast<double>(m->platform.virtualMicros()) / 1e6;
    }
    state.counters["virtual_s"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kAvgIterations);
    state.counters["x_real_time"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(replayTheDemo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tumbrill
