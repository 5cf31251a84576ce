// SPDX-License-Identifier: MIT
#include "backends/sdl/colour_table.h"

#include "platform/png_image.h"

namespace tumbrill {

// Maps the palette's 6-bit registers to pixels of `format`, redoing the whole table when palette
// or format differs from those recorded at the last build; false leaves the table untouched.
bool ColourTable::update(const VideoMemory& video, const SDL_PixelFormat* format) {
    if (!built_.paletteChangedIn(video) && format->format == format_) return false;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        const Rgb6& c = video.palette[i];
        colours_[i] = SDL_MapRGB(format, expandColour(c.red), expandColour(c.green), expandColour(c.blue));
    }
    built_.look(video);
    format_ = format->format;
    return true;
}

}  // namespace tumbrill
