// SPDX-License-Identifier: MIT
#include "backends/sdl/texture_painter.h"

#include "platform/sharp_scaler.h"

namespace tumbrill {

TexturePainter::TexturePainter(SDL_Renderer* renderer, int logicalHeight, bool wholeMultiples)
    : renderer_(renderer),
      logicalHeight_(logicalHeight),
      wholeMultiples_(wholeMultiples),
      format_(SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888)) {
    // Integer scaling places the picture itself, at whole factors of its
    // own for columns and rows (fitPicture); otherwise the renderer fits it.
    if (!wholeMultiples) SDL_RenderSetLogicalSize(renderer_, SCREEN_WIDTH, logicalHeight_);
    reset();
}

TexturePainter::~TexturePainter() {
    destroyTextures();
    SDL_FreeFormat(format_);
    SDL_DestroyRenderer(renderer_);
}

void TexturePainter::destroyTextures() {
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    if (picture_) SDL_DestroyTexture(picture_);
    enlarged_ = picture_ = nullptr;
    factor_ = 0;
}

void TexturePainter::reset() {
    destroyTextures();
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                 SCREEN_HEIGHT);
    if (picture_) SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    uploaded_.forget();
}

void TexturePainter::upload(const VideoMemory& video) {
    colours_.update(video, format_);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* source = &video.pixels[y * SCREEN_WIDTH];
        for (int x = 0; x < SCREEN_WIDTH; ++x) row[x] = colours_.colours()[source[x]];
    }
    SDL_UnlockTexture(picture_);
    uploaded_.look(video);
    enlargedCurrent_ = false;
}

void TexturePainter::paint(const VideoMemory& video, bool) {
    if (!picture_) return;
    if (uploaded_.changedIn(video)) upload(video);

    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    PictureArea area = fitPicture(width, height, logicalHeight_, wholeMultiples_);
    // At whole factors the picture itself, nearest neighbour, is exact: every
    // picture pixel the same block of output pixels.
    bool exact = wholeMultiples_ && wholeFactors(width, height, logicalHeight_);
    int factor = sharpFactor(area);
    if (!exact && factor != factor_ && SDL_RenderTargetSupported(renderer_)) {
        if (enlarged_) SDL_DestroyTexture(enlarged_);
        enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      factor * SCREEN_WIDTH, factor * SCREEN_HEIGHT);
        if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
        factor_ = factor;
        enlargedCurrent_ = false;
    }
    if (!exact && enlarged_ && !enlargedCurrent_) {
        SDL_SetRenderTarget(renderer_, enlarged_);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        enlargedCurrent_ = true;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Without integer scaling the renderer's logical size places the picture.
    SDL_Rect placed{area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer_, exact || !enlarged_ ? picture_ : enlarged_, nullptr, wholeMultiples_ ? &placed : nullptr);
    SDL_RenderPresent(renderer_);
}

}  // namespace tumbrill
