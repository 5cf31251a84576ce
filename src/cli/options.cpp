#include "cli/options.h"

#include <cstdio>

#include "platform/headless/script.h"

namespace tumbrill {

std::string usageText() {
    return "Usage: tumbrill [--fullscreen] [--scale N] [--square-pixels] [--mute] [--trace FILE]\n"
           "                [--record FILE] [--demo FILE]\n"
           "       tumbrill --headless [--script FILE] [--clock HH:MM:SS.cc] [--max-seconds S] [--wav FILE]\n"
           "Try 'tumbrill --help' for more information.\n";
}

std::string helpText() {
    return "Usage: tumbrill [OPTION]...\n"
           "A falling-block puzzle game for 320 x 200 pixels, 256 colours and a PC speaker.\n"
           "\n"
           "Window:\n"
           "      --fullscreen         start in fullscreen (Alt+Enter toggles it)\n"
           "      --scale N            window size N times 320 x 240 (default 3)\n"
           "      --square-pixels      show 320 x 200 with square pixels instead of 4:3\n"
           "      --mute               no sound; the game keeps its pace\n"
           "\n"
           "Headless runs (no window, no sound device, a virtual clock):\n"
           "      --headless           run without a window\n"
           "      --script FILE        timed key presses, screenshots and state dumps\n"
           "      --clock HH:MM:SS.cc  the time of day at start (default 12:00:00.00)\n"
           "      --max-seconds S      end the run after S virtual seconds, status 3\n"
           "      --wav FILE           record the speaker as 16-bit mono WAV at 48 kHz\n"
           "\n"
           "Either:\n"
           "      --trace FILE         write one JSON line per game event to FILE\n"
           "      --record FILE        write every game played to FILE as it is played\n"
           "      --demo FILE          the title screen's demo replays the games in FILE\n"
           "                           (written by --record) instead of its own\n"
           "\n"
           "      --help               show this help and exit\n"
           "      --version            show the version and exit\n"
           "\n"
           "Keys:\n"
           "  In the menu     Up/Down choose, Left/Right change the start level, Enter selects\n"
           "  In a game       Left/Right move, Up rotates, Down drops, P pauses, Q quits\n"
           "  Anywhere        Alt+Enter toggles fullscreen, F12 saves a screenshot\n"
           "\n"
           "The ten best scores are kept in the file hiscore.hi in the current folder.\n"
           "\n"
           "Exit status:\n"
           "  0  left through Exit, the window's close button, Ctrl+C or SIGTERM\n"
           "  1  the score file, the display or the --record file failed\n"
           "  2  a bad command line, script or --demo file\n"
           "  3  a headless run passed --max-seconds\n";
}

bool parseClock(const std::string& text, int64_t& centiseconds) {
    int h = 0, m = 0, s = 0, cc = 0;
    char tail = 0;
    int fields = std::sscanf(text.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &s, &cc, &tail);
    bool shape = fields == 4 || (fields == 3 && text.find('.') == std::string::npos) ||
                 (fields == 2 && text.size() <= 5);
    if (!shape || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || cc < 0 || cc > 99) return false;
    centiseconds = ((h * 60 + m) * 60 + s) * 100 + cc;
    return true;
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    bool headlessOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError("option '" + a + "' needs a value");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--script") {
            o.scriptPath = value();
            headlessOnly = true;
        } else if (a == "--clock") {
            const std::string& v = value();
            if (!parseClock(v, o.startCentiseconds)) throw UsageError("--clock wants HH:MM:SS.cc, not '" + v + "'");
            headlessOnly = true;
        } else if (a == "--max-seconds") {
            const std::string& v = value();
            if (!parseSeconds(v, o.maxMicros)) throw UsageError("--max-seconds wants seconds, not '" + v + "'");
            headlessOnly = true;
        } else if (a == "--wav") {
            o.wavPath = value();
            headlessOnly = true;
        } else if (a == "--trace") {
            o.tracePath = value();
        } else if (a == "--record") {
            o.recordPath = value();
        } else if (a == "--demo") {
            o.demoPath = value();
        } else if (a == "--fullscreen") {
            o.window.fullscreen = true;
        } else if (a == "--square-pixels") {
            o.window.squarePixels = true;
        } else if (a == "--mute") {
            o.window.mute = true;
        } else if (a == "--scale") {
            const std::string& v = value();
            int n = 0;
            char tail = 0;
            if (std::sscanf(v.c_str(), "%d%c", &n, &tail) != 1 || n < 1 || n > 16)
                throw UsageError("--scale wants a whole number from 1 to 16, not '" + v + "'");
            o.window.scale = n;
        } else {
            throw UsageError("unknown option '" + a + "'");
        }
    }
    if (headlessOnly && !o.headless) throw UsageError("--script, --clock, --max-seconds and --wav need --headless");
    return o;
}

}  // namespace tumbrill
