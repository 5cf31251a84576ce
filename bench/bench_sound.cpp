// SPDX-License-Identifier: MIT
// playMusic of each cue into the headless voice. Only the call itself is
// timed, and no call finds the queue full and waits for room: before the
// queue runs short, the next call gets a fresh machine. The landing cue is
// a foreground string ("MF"): its call includes the foreground wait, which
// the headless voice plays out in virtual time (virtual_ms a call).
//
// noteOnset: on SDL's sound driver (SDL_AUDIODRIVER, "dummy" when unset),
// the time from queueing a note to the card having played its first tick,
// less that tick: p50_ms and p95_ms of ONSETS notes, each after a quiet
// pause long enough that the card has been let go (asleep: its stream
// closed, opened again for the note) or not (awake).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "backends/sdl/sdl_sound.h"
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

constexpr int ONSETS = 40;
constexpr double TICK_MS = 1000.0 * PLAYER_TICK_DIVIDER / PIT_HZ;

void noteOnset(benchmark::State& state) {
    const bool asleep = state.range(0) != 0;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SdlSound sound(false, 100);
    if (!sound.onDevice()) return state.SkipWithError(sound.problem().c_str());
    std::vector<double> onsets;
    for (auto _ : state) {
        for (int i = 0; i < ONSETS; ++i) {
            // Quiet, with the polls of a game at rest.
            auto quietUntil = Clock::now() + (asleep ? SdlSound::QUIET_BEFORE_SLEEP + std::chrono::milliseconds(100)
                                                     : std::chrono::milliseconds(200));
            while (Clock::now() < quietUntil) {
                sound.catchUp(Clock::now());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (sound.asleep() != asleep) return state.SkipWithError("the card is not in the state measured");
            uint64_t before = sound.ticksPlayed();
            Clock::time_point start = Clock::now();
            sound.queue({true, 20, 440});
            while (sound.ticksPlayed() == before) sound.waitForTick(std::chrono::milliseconds(50));
            onsets.push_back(
                std::max(0.0, std::chrono::duration<double, std::milli>(Clock::now() - start).count() - TICK_MS));
            while (sound.progress().ticksLeft > 0) sound.waitForTick(std::chrono::milliseconds(50));
        }
    }
    std::sort(onsets.begin(), onsets.end());
    auto at = [&](double share) { return onsets[static_cast<size_t>(share * static_cast<double>(onsets.size() - 1))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.SetLabel(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "");
}
BENCHMARK(noteOnset)->ArgName("asleep")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tumbrill
