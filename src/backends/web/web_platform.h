// SPDX-License-Identifier: MIT
// The machine as a browser tab: a canvas, the page's key events, Web Audio
// and the browser's storage.
#pragma once

#include <memory>

#include "backends/web/score_store.h"
#include "platform/back_end.h"

namespace tumbrill {

// One at a time: the page's sound node plays the voice of the one that lives.
std::unique_ptr<BackEnd> makeWebPlatform(ScoreStore& scores);
// The responsive keys on or off in the one that lives (it starts with the
// page's setting).
void holdWebTaps(bool on);

}  // namespace tumbrill
