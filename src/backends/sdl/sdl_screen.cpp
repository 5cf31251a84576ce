// SPDX-License-Identifier: MIT
#include "backends/sdl/sdl_screen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "backends/sdl/surface_painter.h"
#include "backends/sdl/texture_painter.h"
#include "backends/sdl/window_fit.h"
#include "backends/sdl/window_showing.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// Whether the machine has a graphics device that GL could draw on: a DRM
// render node, or NVIDIA's own device.
bool hasGraphicsDevice() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return std::filesystem::exists("/dev/nvidia0", error);
}

constexpr int DEFAULT_REFRESH_HZ = 60;
constexpr const char* TITLE = "Tumbrill";
constexpr auto NOTE_TIME = std::chrono::seconds(4);
constexpr auto POINTER_TIME = std::chrono::seconds(1);
constexpr int LOGICAL_HEIGHT_4_3 = 240;

[[noreturn]] void unavailable() {
    throw PlatformUnavailable(
        fill("cannot open a window ({1}); run with --headless for a run without a display", {SDL_GetError()}));
}

// Whether the renderer draws on the CPU: SDL's own software renderer, or
// OpenGL through a software rasterizer.
bool drawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (!std::string_view(info.name).starts_with("opengl")) return false;
    constexpr unsigned GL_RENDERER = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(GL_RENDERER) : nullptr;
    if (!name) return false;
    std::string_view rasterizer(reinterpret_cast<const char*>(name));
    return rasterizer.find("llvmpipe") != rasterizer.npos || rasterizer.find("softpipe") != rasterizer.npos ||
           rasterizer.find("Software Rasterizer") != rasterizer.npos;
}

// Without a display SDL falls back on drivers that show nothing; those
// count only when asked for by name (SDL_VIDEODRIVER).
bool showsNothing(const char* driver) {
    std::string_view name = driver ? driver : "";
    return !SDL_GetHint(SDL_HINT_VIDEODRIVER) && (name == "offscreen" || name == "dummy");
}

}  // namespace

SdlScreen::SdlScreen(const SdlOptions& options)
    : logicalHeight_(options.squarePixels ? SCREEN_HEIGHT : LOGICAL_HEIGHT_4_3),
      wholeMultiples_(options.integerScaling),
      crtLook_(options.crtLook) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) unavailable();
    if (showsNothing(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("%s", _("no display found"));
        unavailable();
    }
    std::optional<DesktopArea> area;
    if (SDL_GetDisplayUsableBounds(0, &usable_) == 0 && usable_.w > 0 && usable_.h > 0)
        area = DesktopArea{usable_.w, usable_.h};
    sizeAsked_.scale = options.scale;
    sizeAsked_.width = options.width;
    sizeAsked_.height = options.height;
    sizeAsked_.integerScaling = options.integerScaling;
    frameFitted_ = !area || options.fullscreen;
    WindowSize size = fitWindow(options, area, logicalHeight_);
    if (!size.note.empty()) std::fprintf(stderr, "tumbrill: %s\n", size.note.c_str());
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
    startedFullscreen_ = options.fullscreen;
    windowedWidth_ = startWidth_ = size.width;
    windowedHeight_ = startHeight_ = size.height;
    remember_ = options.remember;
    if (window_) choosePainter();
    if (!painter_) {
        std::string error = SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("%s", error.c_str());
        unavailable();
    }
    SDL_SetWindowMinimumSize(window_, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (options.iconSize > 0 && options.icon.size() == static_cast<size_t>(options.iconSize * options.iconSize * 3)) {
        SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(options.icon.data()), options.iconSize,
                                               options.iconSize, 24, options.iconSize * 3, SDL_PIXELFORMAT_RGB24);
        if (icon) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    readRefreshRate();
}

SdlScreen::~SdlScreen() {
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!fullscreen) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    if (remember_ &&
        (fullscreen != startedFullscreen_ || windowedWidth_ != startWidth_ || windowedHeight_ != startHeight_))
        remember_(fullscreen, windowedWidth_, windowedHeight_);
    painter_.reset();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A renderer with the GPU behind it scales the picture; where it would draw
// on the CPU, the window's own pixels are cheaper. SDL_RENDER_DRIVER, when
// set, picks the renderer. Without a graphics device the renderer is not
// even tried: loading a software GL costs about 90 ms and 70 MiB.
void SdlScreen::choosePainter() {
    SDL_Renderer* renderer = nullptr;
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) || hasGraphicsDevice()) {
        renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) renderer = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer && (SDL_GetHint(SDL_HINT_RENDER_DRIVER) || !drawsInSoftware(renderer))) {
        auto painter = std::make_unique<TexturePainter>(renderer, logicalHeight_, wholeMultiples_, crtLook_);
        if (painter->ready()) painter_ = std::move(painter);
        return;
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface && surface->format->BytesPerPixel == 4) {
        painter_ = std::make_unique<SurfacePainter>(window_, logicalHeight_, wholeMultiples_, crtLook_);
        return;
    }
    renderer = SDL_CreateRenderer(window_, -1, 0);
    if (renderer) {
        auto painter = std::make_unique<TexturePainter>(renderer, logicalHeight_, wholeMultiples_, crtLook_);
        if (painter->ready()) painter_ = std::move(painter);
    }
}

void SdlScreen::readRefreshRate() {
    SDL_DisplayMode mode;
    int hz = DEFAULT_REFRESH_HZ;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    frameInterval_ = std::chrono::nanoseconds(1000000000 / hz);
}

void SdlScreen::show() {
    showWindow(window_);
    visible_ = true;
    repaint_ = true;
    fitFrame();
}

// The size chosen at start fits the usable area without the frame, which
// the window manager tells only once it has framed the window (SDL reads
// _NET_FRAME_EXTENTS on X11; until then the frame counts as none). Then a
// window the player has not resized yet shrinks, if it must, to the size
// that fits with its frame, and is centred in the usable area.
void SdlScreen::fitFrame() {
    if (frameFitted_) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0)
        return;
    frameFitted_ = true;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) || width != startWidth_ || height != startHeight_)
        return;
    DesktopArea inside{usable_.w - left - right, usable_.h - top - bottom};
    WindowSize size = fitWindow(sizeAsked_, inside, logicalHeight_);
    if (size.width == width && size.height == height) return;
    if (!size.note.empty())
        std::fprintf(stderr, "tumbrill: %s\n", fill("{1}, with the window's frame", {size.note}).c_str());
    SDL_SetWindowSize(window_, size.width, size.height);
    SDL_SetWindowPosition(window_, usable_.x + left + (inside.width - size.width) / 2,
                          usable_.y + top + (inside.height - size.height) / 2);
    windowedWidth_ = startWidth_ = size.width;
    windowedHeight_ = startHeight_ = size.height;
}

void SdlScreen::hide() {
    SDL_HideWindow(window_);
    visible_ = false;
}

void SdlScreen::toggleFullscreen() {
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // The window's own size, for the next start, is the one it had before fullscreen.
    if (!fullscreen) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    repaint_ = true;
}

void SdlScreen::showNote(const std::string& text, std::chrono::steady_clock::time_point now) {
    note_ = text;
    noteUntil_ = now + NOTE_TIME;
    showTitle();
}

void SdlScreen::pointerMoved(std::chrono::steady_clock::time_point now) {
    if (!pointerHidesAt_) SDL_ShowCursor(SDL_ENABLE);
    pointerHidesAt_ = now + POINTER_TIME;
}

void SdlScreen::passTime(std::chrono::steady_clock::time_point now) {
    if (noteUntil_ && now >= *noteUntil_) {
        noteUntil_.reset();
        showTitle();
    }
    if (pointerHidesAt_ && now >= *pointerHidesAt_) {
        SDL_ShowCursor(SDL_DISABLE);
        pointerHidesAt_.reset();
    }
}

std::optional<std::chrono::steady_clock::time_point> SdlScreen::nextTimeDue() const {
    if (noteUntil_ && pointerHidesAt_) return std::min(*noteUntil_, *pointerHidesAt_);
    return noteUntil_ ? noteUntil_ : pointerHidesAt_;
}

void SdlScreen::showStatus(const std::string& status) {
    if (status == status_) return;
    status_ = status;
    painter_->showLine(status);
    repaint_ = true;
    showTitle();
}

void SdlScreen::showPaused(bool paused) {
    paused_ = paused;
    showTitle();
}

// The game's name, a replay's status, whether it is paused (which a
// replay's status says itself), and the note being shown.
void SdlScreen::showTitle() {
    std::string title = TITLE;
    if (!status_.empty()) title += " - " + status_;
    if (paused_ && status_.empty()) title += _(" (paused)");
    if (noteUntil_) title += ": " + note_;
    SDL_SetWindowTitle(window_, title.c_str());
}

void SdlScreen::windowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            readRefreshRate();
            fitFrame();
            repaint_ = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            fitFrame();
            repaint_ = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: repaint_ = true; break;
        default: break;
    }
}

void SdlScreen::renderReset() {
    painter_->reset();
    repaint_ = true;
}

void SdlScreen::useScaling(bool wholeMultiples, bool crt) {
    wholeMultiples_ = wholeMultiples;
    crtLook_ = crt;
    painter_->useScaling(wholeMultiples, crt);
    repaint_ = true;
}

bool SdlScreen::needsPresent(const VideoMemory& video) const {
    if (!visible_) return false;
    return repaint_ || shown_.changedIn(video);
}

void SdlScreen::present(const VideoMemory& video) {
    painter_->paint(video, repaint_);
    repaint_ = false;
    shown_.look(video);
}

}  // namespace tumbrill
