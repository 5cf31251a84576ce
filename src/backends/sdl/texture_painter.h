// SPDX-License-Identifier: MIT
// The picture through an SDL renderer: a streaming texture of 320 x 200,
// enlarged by a whole factor into a target texture (nearest neighbour),
// which the renderer scales smoothly into the letterboxed window; with
// integer scaling, the picture at whole factors of its own for columns and
// rows, nearest neighbour and exact. The status line, when there is one, in
// a texture of its own under it.
#pragma once

#include <SDL.h>

#include <string>

#include "backends/sdl/colour_table.h"
#include "backends/sdl/painter.h"
#include "backends/sdl/status_line.h"

namespace tumbrill {

class TexturePainter final : public Painter {
public:
    // Takes the renderer over. `crt`: the CRT look, drawn by the renderer
    // as the software look draws it (crt_look.h).
    TexturePainter(SDL_Renderer* renderer, int logicalHeight, bool wholeMultiples, bool crt);
    ~TexturePainter() override;
    TexturePainter(const TexturePainter&) = delete;
    TexturePainter& operator=(const TexturePainter&) = delete;

    bool ready() const { return picture_ != nullptr; }
    void paint(const VideoMemory& video, bool whole) override;
    void reset() override;
    void useScaling(bool wholeMultiples, bool crt) override {
        wholeMultiples_ = wholeMultiples;
        crt_ = crt;
    }

private:
    void destroyTextures();
    void upload(const VideoMemory& video);
    bool paintLine(const WindowLayout& layout);
    void paintCrtLook(const SDL_Rect& placed);

    SDL_Renderer* renderer_;
    int logicalHeight_;
    bool wholeMultiples_;
    bool crt_;
    SDL_PixelFormat* format_;
    SDL_Texture* scanlines_ = nullptr;  // the light each output row keeps, for the CRT look
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* enlarged_ = nullptr;  // the picture `factor_` times its size
    int factor_ = 0;
    SDL_Texture* lineTexture_ = nullptr;  // the status line, the strip's size
    std::string lineShown_;               // what it holds
    int lineWidth_ = 0;
    int lineHeight_ = 0;
    bool enlargedCurrent_ = false;
    PictureSeen uploaded_;
    ColourTable colours_;
};

}  // namespace tumbrill
