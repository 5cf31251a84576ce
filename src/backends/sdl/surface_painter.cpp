// SPDX-License-Identifier: MIT
#include "backends/sdl/surface_painter.h"

#include <cstring>
#include <vector>

#include "backends/sdl/status_line.h"

namespace tumbrill {

// Paints the picture and the status line on the CPU into the window's own surface, then has SDL
// show the whole window or just the rows that changed. The scaler and the CRT look are kept
// between paints and built again when the surface's size or the strip's height changes, or after
// useScaling() drops the scaler. A copy of the last pixels painted tells which rows differ.
void SurfacePainter::paint(const VideoMemory& video, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->BytesPerPixel != 4) return;
    WindowLayout layout = layOutWindow(surface->w, surface->h, logicalHeight_, wholeMultiples_, !line_.empty());
    // A status line that comes or goes changes the room for the picture even when the window keeps
    // its size.
    if (!scaler_ || surface->w != width_ || surface->h != height_ || layout.strip.height != stripHeight_) {
        scaler_.emplace(surface->w, surface->h - layout.strip.height, logicalHeight_, wholeMultiples_);
        look_.reset();
        if (crt_) look_.emplace(scaler_->area().width, scaler_->area().height);
        width_ = surface->w;
        height_ = surface->h;
        stripHeight_ = layout.strip.height;
        whole = true;
    }
    bool recoloured = colours_.update(video, surface->format);
    std::array<bool, SCREEN_HEIGHT> changed{};
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        // New colours alter rows whose pixel values are the same, so comparing the pixels alone
        // would miss them.
        changed[y] = whole || recoloured ||
                     std::memcmp(&video.pixels[y * SCREEN_WIDTH], &shown_[y * SCREEN_WIDTH], SCREEN_WIDTH) != 0;
    }
    shown_ = video.pixels;

    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const PictureArea& area = scaler_->area();
    // Four bytes a pixel: with a pitch of 2560, an area at x 40, y 10 starts at byte 25760.
    const size_t offset =
        static_cast<size_t>(area.y) * static_cast<size_t>(surface->pitch) + static_cast<size_t>(area.x) * 4;
    const std::span<uint8_t> area_pixels(
        static_cast<uint8_t*>(surface->pixels) + offset,
        static_cast<size_t>(surface->h) * static_cast<size_t>(surface->pitch) - offset);
    const std::vector<RowSpan>& spans = scaler_->paint(video.pixels, colours_.colours(), changed, area_pixels,
                                                       surface->pitch, look_ ? &*look_ : nullptr);

    // The strip is drawn in whole paints only, so a changed line needs one;
    // SdlScreen::showStatus() sets repaint_ for that.
    if (whole) {
        if (layout.strip.height > 0) {
            auto* strip = static_cast<uint8_t*>(surface->pixels) +
                          static_cast<size_t>(layout.strip.y) * static_cast<size_t>(surface->pitch);
            paintStatusLine(line_, layout, SDL_MapRGB(surface->format, LINE_INK, LINE_INK, LINE_INK),
                            SDL_MapRGB(surface->format, 0, 0, 0),
                            {strip, static_cast<size_t>(layout.strip.height) * static_cast<size_t>(surface->pitch)},
                            surface->pitch);
        }
        SDL_UpdateWindowSurface(window_);
        return;
    }
    if (spans.empty()) return;
    rects_.clear();
    // The last row belongs to the span: rows 10 to 19 make a height of 10.
    for (const RowSpan& span : spans)
        rects_.push_back({area.x, area.y + span.first, area.width, span.last - span.first + 1});
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void SurfacePainter::useScaling(bool wholeMultiples, bool crt) {
    wholeMultiples_ = wholeMultiples;
    crt_ = crt;
    scaler_.reset();  // made again for them at the next paint
}

}  // namespace tumbrill
