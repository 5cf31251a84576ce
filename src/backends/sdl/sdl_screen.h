// SPDX-License-Identifier: MIT
// The VGA picture in a desktop window, at the 4:3 shape of the monitors of
// the day (or with square pixels), scaled sharply and evenly.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backends/sdl/painter.h"
#include "backends/sdl/sdl_platform.h"
#include "platform/machine.h"

namespace tumbrill {

class SdlScreen {
public:
    // Opens the window hidden; throws PlatformUnavailable.
    explicit SdlScreen(const SdlOptions& options);
    ~SdlScreen();
    SdlScreen(const SdlScreen&) = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;

    void show();
    void hide();
    void toggleFullscreen();
    bool fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }
    // The title tells that the game is paused.
    void showPaused(bool paused);
    void windowEvent(const SDL_WindowEvent& event);
    // Shows how a replay stands in the title and on the line under the
    // picture ("" for none).
    void showStatus(const std::string& status);
    // Shows a few words in the window's title for a few seconds.
    void showNote(const std::string& text, std::chrono::steady_clock::time_point now);
    // The pointer shows while it moves over the window and hides a second
    // after it stops.
    void pointerMoved(std::chrono::steady_clock::time_point now);
    // Takes the note away and hides the pointer when their time has come.
    void passTime(std::chrono::steady_clock::time_point now);
    // When that is next due: none while no note shows and the pointer hides.
    std::optional<std::chrono::steady_clock::time_point> nextTimeDue() const;
    // The renderer lost its textures.
    void renderReset();
    // The player's scaling and look, from the next paint on.
    void useScaling(bool wholeMultiples, bool crt);

    // The picture changed since it was last shown, or the window needs
    // painting again.
    bool needsPresent(const VideoMemory& video) const;
    void present(const VideoMemory& video);
    // One frame of the display the window is on.
    std::chrono::nanoseconds frameInterval() const { return frameInterval_; }

private:
    void choosePainter();
    void showTitle();
    void readRefreshRate();
    void fitFrame();

    int logicalHeight_;
    bool wholeMultiples_;
    bool crtLook_;  // the picture with the CRT look (crt_look.h)
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Painter> painter_;
    bool visible_ = false;
    std::string status_;
    bool repaint_ = true;
    PictureSeen shown_;
    std::chrono::nanoseconds frameInterval_{};

    // What the window started as, and its size out of fullscreen as last
    // seen, to tell whether the player changed them.
    bool startedFullscreen_ = false;
    int startWidth_ = 0;
    int startHeight_ = 0;
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;
    std::function<void(bool fullscreen, int width, int height)> remember_;
    // The usable area and the size asked for, to fit the window again with
    // its frame once the window manager tells the frame's size.
    SDL_Rect usable_{};
    SdlOptions sizeAsked_;
    bool frameFitted_ = false;

    std::optional<std::chrono::steady_clock::time_point> noteUntil_;
    std::string note_;
    bool paused_ = false;
    std::optional<std::chrono::steady_clock::time_point> pointerHidesAt_;
};

}  // namespace tumbrill
