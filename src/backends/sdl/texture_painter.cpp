// SPDX-License-Identifier: MIT
#include "backends/sdl/texture_painter.h"

#include <string>

#include <algorithm>
#include <vector>
#include "backends/sdl/status_line.h"

#include "platform/crt_look.h"
#include "platform/sharp_scaler.h"

namespace tumbrill {

// Takes ownership of the renderer and of the pixel format allocated here; both go in the
// destructor. The texture pointers start as nullptr, so the clean-up at the head of reset() finds
// nothing to destroy on this first call. If SDL cannot create the picture texture, nothing throws:
// ready() returns false and paint() does nothing.
TexturePainter::TexturePainter(SDL_Renderer* renderer, int logicalHeight, bool wholeMultiples, bool crt)
    : renderer_(renderer),
      logicalHeight_(logicalHeight),
      wholeMultiples_(wholeMultiples),
      crt_(crt),
      format_(SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888)) {
    reset();
}

TexturePainter::~TexturePainter() {
    // Textures before the renderer: SDL_DestroyRenderer frees the textures that belong to it, and
    // destroying them afterwards would use dead pointers.
    destroyTextures();
    SDL_FreeFormat(format_);
    SDL_DestroyRenderer(renderer_);
}

void TexturePainter::destroyTextures() {
    if (lineTexture_) SDL_DestroyTexture(lineTexture_);
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    if (picture_) SDL_DestroyTexture(picture_);
    if (scanlines_) SDL_DestroyTexture(scanlines_);
    lineTexture_ = enlarged_ = picture_ = scanlines_ = nullptr;
    // The zeroed factor and the cleared text make the next paint() build the enlarged picture and
    // the status line anew rather than take them for current.
    factor_ = 0;
    lineShown_.clear();
}

// Makes the picture texture afresh and drops the others, which paint() builds again when it needs
// them. A new streaming texture holds nothing usable, so the record of what was uploaded is
// forgotten with it.
void TexturePainter::reset() {
    destroyTextures();
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                 SCREEN_HEIGHT);
    if (picture_) SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    uploaded_.forget();
}

// Turns the colour indices into 32-bit pixels in the streaming texture. The picture is noted in
// uploaded_ only after the texture is unlocked, so when locking fails it still counts as changed
// and the next paint() tries again.
void TexturePainter::upload(const VideoMemory& video) {
    colours_.update(video, format_);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        // The pitch is in bytes and may be more than 320 * 4 = 1280, so the row's start is
        // reckoned in bytes before the cast.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* source = &video.pixels[y * SCREEN_WIDTH];
        for (int x = 0; x < SCREEN_WIDTH; ++x) row[x] = colours_.colours()[source[x]];
    }
    SDL_UnlockTexture(picture_);
    uploaded_.look(video);
    // The enlarged copy was made from the old pixels; paint() renews it only if it is going to be
    // shown.
    enlargedCurrent_ = false;
}

// Uploads and enlarges only what is out of date, but composes the whole output at each call, since
// SDL does not promise that the back buffer survives a present. That is why the second argument is
// not used.
void TexturePainter::paint(const VideoMemory& video, bool) {
    if (!picture_) return;
    if (uploaded_.changedIn(video)) upload(video);

    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    // The picture goes where fitPicture puts it in the output less the
    // status line's strip, as the renderer's logical size would put it.
    WindowLayout layout = layOutWindow(width, height, logicalHeight_, wholeMultiples_, !line_.empty());
    const PictureArea& area = layout.picture;
    // At whole factors the picture itself, nearest neighbour, is exact: every
    // picture pixel the same block of output pixels.
    bool exact = wholeMultiples_ && wholeFactors(width, height - layout.strip.height, logicalHeight_);
    int factor = sharpFactor(area);
    // The target texture depends on the factor alone: at 3 it is 960 x 600, whatever the exact
    // window size. The factor is noted even when creation fails, so a failure is not repeated at
    // every frame; enlarged_ is then nullptr and the picture is drawn directly.
    if (!exact && factor != factor_ && SDL_RenderTargetSupported(renderer_)) {
        if (enlarged_) SDL_DestroyTexture(enlarged_);
        enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      factor * SCREEN_WIDTH, factor * SCREEN_HEIGHT);
        if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
        factor_ = factor;
        enlargedCurrent_ = false;
    }
    // Needed after an upload and after a new target texture. The render target must go back to
    // nullptr, or the clear and the copies below would land in the texture instead of the window.
    if (!exact && enlarged_ && !enlargedCurrent_) {
        SDL_SetRenderTarget(renderer_, enlarged_);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        enlargedCurrent_ = true;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect placed{area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer_, exact || !enlarged_ ? picture_ : enlarged_, nullptr, &placed);
    if (crt_) paintCrtLook(placed);
    // When the line's texture cannot be made or locked, the strip just stays black from the clear
    // above.
    if (layout.strip.height > 0 && paintLine(layout)) {
        SDL_Rect strip{layout.strip.x, layout.strip.y, layout.strip.width, layout.strip.height};
        SDL_RenderCopy(renderer_, lineTexture_, nullptr, &strip);
    }
    SDL_RenderPresent(renderer_);
}

// The CRT look by the renderer: the scanlines multiply each output row by
// the light it keeps (the software look's rows, in a texture one pixel wide
// and as high as the picture), and the picture itself, smoothly enlarged,
// is added over it at the glow's share.
void TexturePainter::paintCrtLook(const SDL_Rect& placed) {
    // With no texture the height stays 0, so the first call builds one; after that only a change
    // of the picture's height does. If creation fails, the picture is left without the look and
    // the next paint tries again.
    int height = 0;
    if (scanlines_) SDL_QueryTexture(scanlines_, nullptr, nullptr, nullptr, &height);
    if (height != placed.h) {
        if (scanlines_) SDL_DestroyTexture(scanlines_);
        scanlines_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, placed.h);
        if (!scanlines_) return;
        const CrtLook look(1, placed.h);
        std::vector<uint32_t> rows(static_cast<size_t>(placed.h));
        for (int y = 0; y < placed.h; ++y) {
            // Scales the row's light to 0..255, where 255 leaves the output as it is and 128 about
            // halves it. The cap keeps a larger value from spilling into the neighbouring channel
            // when it is shifted.
            const uint32_t level = static_cast<uint32_t>(std::min(255, look.rowLight(y) * 255 / CRT_FULL_LIGHT));
            rows[static_cast<size_t>(y)] = 0xff000000u | level << 16 | level << 8 | level;
        }
        // A pitch of 4: each row is a single pixel of four bytes.
        SDL_UpdateTexture(scanlines_, nullptr, rows.data(), 4);
        SDL_SetTextureBlendMode(scanlines_, SDL_BLENDMODE_MOD);
        SDL_SetTextureScaleMode(scanlines_, SDL_ScaleModeNearest);
    }
    SDL_RenderCopy(renderer_, scanlines_, nullptr, &placed);
    // picture_ is borrowed for the glow. Its blend mode, alpha and scale mode are put back below,
    // because paint() also enlarges from it and shows it directly, and both need it nearest
    // neighbour and at full strength.
    SDL_BlendMode usual = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(picture_, &usual);
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_ADD);
    // In additive blending the source is multiplied by its alpha first, so this alpha sets how
    // much of the picture is added.
    SDL_SetTextureAlphaMod(picture_, static_cast<uint8_t>(CRT_GLOW * 255 / CRT_FULL_LIGHT));
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, picture_, nullptr, &placed);
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    SDL_SetTextureAlphaMod(picture_, 255);
    SDL_SetTextureBlendMode(picture_, usual);
}

// The status line in a texture of the strip's size, painted again when the
// line or the strip changed.
bool TexturePainter::paintLine(const WindowLayout& layout) {
    const PictureArea& strip = layout.strip;
    if (lineTexture_ && lineShown_ == line_ && lineWidth_ == strip.width && lineHeight_ == strip.height) return true;
    if (!lineTexture_ || lineWidth_ != strip.width || lineHeight_ != strip.height) {
        if (lineTexture_) SDL_DestroyTexture(lineTexture_);
        lineTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, strip.width,
                                         strip.height);
        lineWidth_ = strip.width;
        lineHeight_ = strip.height;
        // The new texture holds no text yet. With the note cleared, a failed lock below does not
        // let the next call take it for painted.
        lineShown_.clear();
        if (!lineTexture_) return false;
        SDL_SetTextureScaleMode(lineTexture_, SDL_ScaleModeNearest);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(lineTexture_, nullptr, &pixels, &pitch) != 0) return false;
    constexpr uint32_t OPAQUE = 0xFF000000u;
    // The ink is a grey, LINE_INK in all three channels; OPAQUE alone is black with full alpha.
    // The span covers pitch times height bytes, padding at the row ends included.
    paintStatusLine(line_, layout, OPAQUE | LINE_INK << 16 | LINE_INK << 8 | LINE_INK, OPAQUE,
                    {static_cast<uint8_t*>(pixels), static_cast<size_t>(pitch) * static_cast<size_t>(strip.height)},
                    pitch);
    SDL_UnlockTexture(lineTexture_);
    lineShown_ = line_;
    return true;
}

}  // namespace tumbrill
