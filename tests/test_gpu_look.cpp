// SPDX-License-Identifier: MIT
// The picture through OpenGL, and OpenGL ES 2 where SDL offers it, in a real
// X window under an Xvfb of its own (Mesa's llvmpipe stands in for a
// graphics card): the window's pixels as the X server has them, read back,
// against the same painter on SDL's software renderer, and the CRT look
// against the software look's rows. In a window and in fullscreen, at a
// few sizes, one of them odd.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/status_line.h"
#include "backends/sdl/texture_painter.h"
#include "platform/crt_look.h"
#include "platform/machine.h"

// Last: Xlib's names, which SDL's window information brings too (None, Bool) would clash with the test framework's.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tumbrill {
namespace {

constexpr int LOGICAL_HEIGHT = 240;  // the 4:3 picture

// A program of the test's, quiet, killed with the test's process should
// that be killed first, and ended with the test.
class Child {
public:
    explicit Child(const std::vector<std::string>& command) {
        pid_ = fork();
        if (pid_ != 0) return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// An Xvfb screen of the given size. Its display number is drawn at random
// from a range well above the usual ones: Xvfb finds a number free by the
// lock files of this machine's /tmp alone, while the sockets' abstract
// names may be shared with other machines' servers (containers), whose
// ending would cut this test's clients off.
class Xvfb {
public:
    Xvfb(int width, int height) {
        std::random_device seed;
        std::uniform_int_distribution<int> numbers(1000, 29999);
        for (int attempt = 0; attempt < 5 && display_.empty(); ++attempt) start(numbers(seed), width, height);
    }

    // "" when it did not start.
    const std::string& display() const { return display_; }

private:
    void start(int number, int width, int height) {
        int ends[2];
        if (pipe(ends) != 0) return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        server_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", ":" + std::to_string(number), "-displayfd",
                                                                   std::to_string(ends[1]), "-screen", "0", screen,
                                                                   "-nolisten", "tcp", "-noreset"});
        close(ends[1]);
        std::string ready;
        pollfd wait{ends[0], POLLIN, 0};
        char c = 0;
        while (server_->started() && poll(&wait, 1, 10000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n') ready += c;
        close(ends[0]);
        if (ready == std::to_string(number)) display_ = ":" + ready;
        else server_.reset();
    }

    std::unique_ptr<Child> server_;
    std::string display_;
};

// openbox on the display, once it has started (fullscreen is the window
// manager's to give; a window asked for while it still starts may never
// be shown); false when it cannot be had.
bool windowManagerStarted(std::unique_ptr<Child>& manager) {
    if (system("command -v openbox > /dev/null 2>&1") != 0) return false;
    char folder[] = "/tmp/tumbrill-gpu-look-XXXXXX";
    if (!mkdtemp(folder)) return false;
    const std::string started = std::string(folder) + "/started";
    manager =
        std::make_unique<Child>(std::vector<std::string>{"openbox", "--sm-disable", "--startup", "touch " + started});
    bool ready = false;
    for (int i = 0; i < 500 && !ready; ++i) {
        ready = access(started.c_str(), F_OK) == 0;
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    unlink(started.c_str());
    rmdir(folder);
    return ready;
}

// An output's pixels, 0xRRGGBB.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

int channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xff); }

// The largest difference of a colour's channel between two pixels.
int difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
    return most;
}

std::string hex(uint32_t pixel) {
    std::ostringstream text;
    text << std::hex << "#" << (pixel & 0xffffff);
    return text.str();
}

// The window as the X server shows it.
Picture shown(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Picture picture;
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return picture;
    Display* display = info.info.x11.display;
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return picture;
    // While the window manager changes the window over it may not be
    // viewable for a moment: no picture then, and the caller asks again.
    auto* before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XImage* image = attributes.map_state != IsViewable
                        ? nullptr
                        : XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(attributes.width),
                                    static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(before);
    if (!image) return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.at(x, y) = XGetPixel(image, x, y) & 0xffffff;
    XDestroyImage(image);
    return picture;
}

// The same painter on SDL's software renderer, into memory; with `crt`,
// the software look put over the picture's area as the window's own pixels
// get it.
Picture painted(const VideoMemory& video, int width, int height, bool whole, bool crt) {
    Picture picture;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return picture;
    {
        TexturePainter painter(SDL_CreateSoftwareRenderer(surface), LOGICAL_HEIGHT, whole, false);
        painter.paint(video, true);
    }
    if (crt) {
        const PictureArea area = layOutWindow(width, height, LOGICAL_HEIGHT, whole, false).picture;
        CrtLook look(area.width, area.height);
        look.apply(static_cast<uint8_t*>(surface->pixels) + area.y * surface->pitch + area.x * 4, surface->pitch, 4, 0,
                   area.height - 1);
    }
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            static_cast<ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < width; ++x) picture.pixels.push_back(row[x] & 0xffffff);
    }
    SDL_FreeSurface(surface);
    return picture;
}

// A picture of every colour of the game's palette in blocks of a few
// pixels, so that the edges of the blocks meet in every way.
VideoMemory blocks() {
    VideoMemory video;
    for (int i = 0; i < 16; ++i)
        video.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i & 1 ? 63 : i * 2),
                                                 static_cast<uint8_t>(i & 2 ? 50 : i),
                                                 static_cast<uint8_t>(i * 4 % 64)};
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            video.pixels[static_cast<size_t>(y * SCREEN_WIDTH + x)] = static_cast<uint8_t>((x / 3 + y / 2 * 7) % 16);
    video.writes = 1;
    video.paletteVersion = 1;
    return video;
}

// One colour all over, and a white column of one game pixel at 160.
VideoMemory greyWithAColumn() {
    VideoMemory video;
    video.palette[1] = {24, 24, 24};
    video.palette[15] = {63, 63, 63};
    video.pixels.fill(1);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) video.pixels[static_cast<size_t>(y * SCREEN_WIDTH + 160)] = 15;
    video.writes = 2;
    video.paletteVersion = 2;
    return video;
}

// Pixels outside the picture's area that are not black, counted.
int litOutside(const Picture& picture, const PictureArea& area) {
    int lit = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if ((x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height) &&
                picture.at(x, y) != 0)
                ++lit;
    return lit;
}

// The renderer's picture against the software one, pixel by pixel within
// `tolerance` levels; the first pixel that differs more is named.
void expectClose(const Picture& gpu, const Picture& cpu, int tolerance, const std::string& what) {
    ASSERT_EQ(gpu.width, cpu.width) << what;
    ASSERT_EQ(gpu.height, cpu.height) << what;
    int worst = 0, worstX = 0, worstY = 0;
    for (int y = 0; y < gpu.height; ++y)
        for (int x = 0; x < gpu.width; ++x)
            if (int d = difference(gpu.at(x, y), cpu.at(x, y)); d > worst) {
                worst = d;
                worstX = x;
                worstY = y;
            }
    EXPECT_LE(worst, tolerance) << what << ": at " << worstX << ", " << worstY << " the renderer shows "
                                << hex(gpu.at(worstX, worstY)) << ", the software " << hex(cpu.at(worstX, worstY));
}

// The CRT look through the renderer against the software look on the grey
// picture with its white column: every row of the picture's area as dark
// as the software look has it, away from the column; the glow beside the
// column, and none a few game pixels away; nothing outside the area.
void expectCrtLook(const Picture& gpu, const Picture& cpu, const PictureArea& area, const std::string& what) {
    ASSERT_EQ(gpu.width, cpu.width) << what;
    ASSERT_EQ(gpu.height, cpu.height) << what;
    EXPECT_EQ(litOutside(gpu, area), 0) << what << ": lit outside the picture";
    const int away = area.x + area.width / 4;
    for (int y = area.y; y < area.y + area.height; ++y)
        ASSERT_LE(difference(gpu.at(away, y), cpu.at(away, y)), 3)
            << what << ": row " << y - area.y << " of the picture shows " << hex(gpu.at(away, y))
            << ", the software look " << hex(cpu.at(away, y));
    // The column's first output pixel in the middle of a game row, where
    // the scanlines take nothing.
    const int middle = area.y + area.height * 5 / (2 * SCREEN_HEIGHT);
    int column = area.x;
    while (column < area.x + area.width && channel(cpu.at(column, middle), 0) < 200) ++column;
    ASSERT_LT(column, area.x + area.width) << what << ": no white column in the software look";
    const uint32_t ground = cpu.at(away, middle);
    EXPECT_GT(channel(gpu.at(column - 1, middle), 0), channel(ground, 0))
        << what << ": no glow beside the column at " << column - 1 << ", " << middle;
    EXPECT_GT(channel(cpu.at(column - 1, middle), 0), channel(ground, 0)) << what << ": the software look";
    const int farAway = column - 3 * area.width / SCREEN_WIDTH;
    EXPECT_LE(difference(gpu.at(farAway, middle), ground), 3)
        << what << ": glow " << column - farAway << " pixels away";
    EXPECT_GE(channel(gpu.at(column, middle), 0), 200) << what << ": the column itself";
}

struct Shown {
    std::string driver;
    SDL_Window* window = nullptr;
    std::unique_ptr<TexturePainter> painter;
};

// Waits for the window and the renderer both to have the output's size
// (the window manager gives it in its own time), then paints `video` and
// reads the window back.
Picture paintAndRead(Shown& on, const VideoMemory& video, int width, int height) {
    Picture seen;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        SDL_PumpEvents();
        int outputWidth = 0, outputHeight = 0;
        SDL_GetRendererOutputSize(SDL_GetRenderer(on.window), &outputWidth, &outputHeight);
        seen = shown(on.window);
        if (outputWidth == width && outputHeight == height && seen.width == width && seen.height == height) {
            on.painter->paint(video, true);
            seen = shown(on.window);
            if (seen.width == width && seen.height == height) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return seen;
}

// Both looks, sharp at whole multiples and filling the area, and the CRT
// look, at the window's size as it is now.
void checkLooks(Shown& on, int width, int height, const std::string& where) {
    const std::string what = on.driver + ", " + where;
    const VideoMemory picture = blocks();
    for (bool whole : {true, false}) {
        SCOPED_TRACE(what + (whole ? ", whole multiples" : ", filled"));
        on.painter->useScaling(whole, false);
        const Picture gpu = paintAndRead(on, picture, width, height);
        ASSERT_EQ(gpu.width, width) << what;
        ASSERT_EQ(gpu.height, height) << what;
        const Picture cpu = painted(picture, width, height, whole, false);
        // At whole factors the picture is exact; smoothly enlarged, the
        // renderer's sampling differs from SDL's software one by rounding.
        expectClose(gpu, cpu, whole ? 0 : 8, what);
        EXPECT_EQ(litOutside(gpu, layOutWindow(width, height, LOGICAL_HEIGHT, whole, false).picture), 0) << what;
    }
    const VideoMemory grey = greyWithAColumn();
    for (bool whole : {false, true}) {
        on.painter->useScaling(whole, true);
        const Picture gpu = paintAndRead(on, grey, width, height);
        expectCrtLook(gpu, painted(grey, width, height, whole, true),
                      layOutWindow(width, height, LOGICAL_HEIGHT, whole, false).picture,
                      what + (whole ? ", CRT look at whole multiples" : ", CRT look"));
    }
}

struct Size {
    int width, height;
};

class GpuLook : public testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        if (!std::getenv("PATH") || system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb here";
        xvfb_ = std::make_unique<Xvfb>(GetParam().width, GetParam().height);
        if (xvfb_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
        setenv("DISPLAY", xvfb_->display().c_str(), 1);
        if (!windowManagerStarted(manager_)) GTEST_SKIP() << "openbox, for fullscreen, cannot be had";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Xlib ends the program when the server goes; it fails then, at once.
        XSetIOErrorHandler([](Display*) -> int {
            std::fputs("the X server closed the connection\n", stderr);
            _exit(1);
        });
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        manager_.reset();
        xvfb_.reset();
    }

    // A window of that size with the painter on the driver's renderer;
    // no painter where SDL cannot make that renderer.
    static Shown open(const char* driver, int width, int height) {
        Shown on;
        on.driver = driver;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        on.window = SDL_CreateWindow("Tumbrill", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
        if (!on.window) return on;
        SDL_Renderer* renderer = SDL_CreateRenderer(on.window, -1, SDL_RENDERER_TARGETTEXTURE);
        SDL_RendererInfo info;
        if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name) != driver) {
            if (renderer) SDL_DestroyRenderer(renderer);
            return on;
        }
        on.painter = std::make_unique<TexturePainter>(renderer, LOGICAL_HEIGHT, false, false);
        return on;
    }
    static void close(Shown& on) {
        on.painter.reset();
        if (on.window) SDL_DestroyWindow(on.window);
        on.window = nullptr;
    }

    std::unique_ptr<Xvfb> xvfb_;
    std::unique_ptr<Child> manager_;
};

// In a window of an odd size, then fullscreen, then in the window again:
// the looks hold through each change of size.
TEST_P(GpuLook, BothLooksMatchTheSoftwarePaintersInAWindowAndInFullscreen) {
    const Size screen = GetParam();
    const Size window = screen.width > 1100 ? Size{1021, 767} : Size{799, 601};
    int drivers = 0;
    for (const char* driver : {"opengl", "opengles2"}) {
        Shown on = open(driver, window.width, window.height);
        if (!on.painter) {
            std::cout << "[  NOTE    ] no " << driver << " renderer here: " << SDL_GetError() << "\n";
            close(on);
            continue;
        }
        ++drivers;
        checkLooks(on, window.width, window.height, "window");
        SDL_SetWindowFullscreen(on.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        checkLooks(on, screen.width, screen.height, "fullscreen");
        SDL_SetWindowFullscreen(on.window, 0);
        checkLooks(on, window.width, window.height, "window again");
        close(on);
    }
    if (drivers == 0) GTEST_SKIP() << "OpenGL cannot be had here (no GLX on Xvfb, or Mesa's drivers are missing)";
}

INSTANTIATE_TEST_SUITE_P(Sizes, GpuLook, testing::Values(Size{1600, 1200}, Size{1920, 1080}, Size{1021, 767}),
                         [](const testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace tumbrill
