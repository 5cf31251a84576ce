// SPDX-License-Identifier: MIT
// The random generator the pieces are drawn from. It counts the numbers it
// gives, so that a recording can name the point a game began at (the seed
// and the count) and the pieces can be drawn again from there.
#pragma once

#include <cstdint>
#include <random>

namespace tumbrill {

class PieceRandom {
public:
    void seed(uint32_t value) {
        engine_.seed(value);
        seed_ = value;
        drawn_ = 0;
    }
    uint32_t operator()() {
        ++drawn_;
        return static_cast<uint32_t>(engine_());
    }
    uint32_t seedValue() const { return seed_; }
    uint64_t drawn() const { return drawn_; }

private:
    std::mt19937 engine_;
    uint32_t seed_ = std::mt19937::default_seed;
    uint64_t drawn_ = 0;
};

// The next piece, 1 to 7: numbers are drawn until one gives a piece other
// than `previous`.
int16_t drawPiece(PieceRandom& random, int16_t previous);

}  // namespace tumbrill
