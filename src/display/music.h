// SPDX-License-Identifier: MIT
// The speaker cues, written as music strings.
#pragma once

#include <string_view>

#include "engine/game.h"

namespace tumbrill {

constexpr std::string_view TUNE_ROTATE = "T255L64MLMBO2AEA";
constexpr std::string_view TUNE_LAND = "T255L64MLMFO1ABCDCBA";
constexpr std::string_view TUNE_LINE_CLEAR = "T75L64MLMBO3CDEBGDEBC";

void playMusic(Game& game, std::string_view musicString);

}  // namespace tumbrill
