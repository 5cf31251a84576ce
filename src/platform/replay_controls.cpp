// SPDX-License-Identifier: MIT
#include "platform/replay_controls.h"

#include <algorithm>
#include <cstdio>

#include "platform/local_clock.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// Indexed by speed_, which press() keeps within 0 and SPEEDS - 1. SPEED_NAMES must keep the same
// order, since status() names the rate that rate() applies.
constexpr double RATES[ReplayControls::SPEEDS] = {0.25, 0.5, 1, 2, 4, 8};
constexpr const char* SPEED_NAMES[ReplayControls::SPEEDS] = {"1/4x", "1/2x", "1x", "2x", "4x", "8x"};

}  // namespace

// paused_, speed_ and jump_ are left alone, so a pause or a speed carries over into the next
// recorded game.
void ReplayControls::gameStarts(int number, int count) {
    number_ = number;
    count_ = count;
    stepping_ = false;
}

// number_ at 0 is what makes active() false; speed_ stays as it was for the next replay.
void ReplayControls::stop() {
    number_ = 0;
    paused_ = stepping_ = false;
    jump_ = ReplayJump::None;
}

void ReplayControls::press(ReplayKey key) {
    switch (key) {
        case ReplayKey::Pause:
            paused_ = !paused_;
            stepping_ = false;
            break;
        case ReplayKey::Step:
            if (paused_) stepping_ = true;
            break;
        case ReplayKey::Faster: speed_ = std::min(speed_ + 1, SPEEDS - 1); break;
        case ReplayKey::Slower: speed_ = std::max(speed_ - 1, 0); break;
        case ReplayKey::Next: jump_ = ReplayJump::Next; break;
        case ReplayKey::Previous: jump_ = ReplayJump::Previous; break;
        case ReplayKey::Restart: jump_ = ReplayJump::Restart; break;
        case ReplayKey::Stop: jump_ = ReplayJump::Stop; break;
    }
}

void ReplayControls::ticked() { stepping_ = false; }

ReplayJump ReplayControls::takeJump() {
    ReplayJump jump = jump_;
    jump_ = ReplayJump::None;
    return jump;
}

// A step, or a jump asked for while paused, runs the game to the end of its
// tick at 1x.
bool ReplayControls::paused() const { return paused_ && !stepping_ && jump_ == ReplayJump::None; }

double ReplayControls::rate() const {
    if (paused()) return 0;
    // Still paused_ here means a step or a jump is under way, which runs at 1x whatever speed_
    // says.
    return paused_ ? 1 : RATES[speed_];
}

std::string ReplayControls::status(int64_t gameMicros, bool held) const {
    int64_t seconds = std::max<int64_t>(gameMicros, 0) / 1000000;
    char time[32];
    std::snprintf(time, sizeof time, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return fill(paused_ || held ? N_("game {1} of {2}, {3}, {4}, paused") : N_("game {1} of {2}, {3}, {4}"),
                {std::to_string(number_), std::to_string(count_), time, SPEED_NAMES[speed_]});
}

int64_t ReplayClock::gameMicros(int64_t realMicros) {
    // At 4x, 1000 real microseconds add 3000, so the game's clock moves 4000; paused, they add
    // -1000 and it stands still. The first reading, or a real time that went back, adds nothing.
    if (lastReal_ && realMicros > *lastReal_ && controls_.active())
        aheadMicros_ += (controls_.rate() - 1) * static_cast<double>(realMicros - *lastReal_);
    lastReal_ = realMicros;
    return intoDay(realMicros + static_cast<int64_t>(aheadMicros_));
}

std::chrono::microseconds ReplayClock::realSpan(std::chrono::microseconds span,
                                                std::chrono::microseconds whilePaused) const {
    double rate = controls_.active() ? controls_.rate() : 1;
    // A rate of 0 must not reach the division below.
    if (rate == 0) return whilePaused;
    // The extra microsecond makes up for the fraction cut off: at 8x, a span of 1001 gives 126,
    // not 125.
    return std::chrono::microseconds(static_cast<int64_t>(static_cast<double>(span.count()) / rate) + 1);
}

}  // namespace tumbrill
