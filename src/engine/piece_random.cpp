// SPDX-License-Identifier: MIT
#include "engine/piece_random.h"

#include <cmath>

namespace tumbrill {

// Scales each number to a piece from 1 to 7; rejected repeats also advance the generator's count.
int16_t drawPiece(PieceRandom& random, int16_t previous) {
    int16_t piece;
    do {
        double u = static_cast<double>(random()) / 4294967296.0;  // [0, 1)
        piece = static_cast<int16_t>(std::floor(u * 7 + 1));
    } while (piece == previous);
    return piece;
}

}  // namespace tumbrill
