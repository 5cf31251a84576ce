// SPDX-License-Identifier: MIT
#include "platform/sdl/message_box.h"

#include <SDL.h>

#include <cstdio>

namespace tumbrill {

void showFatalError(const std::string& message, const std::string& advice) {
    std::fprintf(stderr, "tumbrill: %s\n", message.c_str());
    if (!advice.empty()) std::fprintf(stderr, "tumbrill: %s\n", advice.c_str());
    std::fflush(stderr);
    std::string text = advice.empty() ? message : message + "\n\n" + advice;
    // Without a display there is no box to show; stderr has it all.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, ERROR_BOX_TITLE, text.c_str(), nullptr);
}

}  // namespace tumbrill
