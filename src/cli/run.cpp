#include "cli/run.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/options.h"
#include "cli/settings.h"
#include "engine/program.h"
#include "engine/state_json.h"
#include "frontend/recording.h"
#include "platform/close_signals.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"

namespace tumbrill {
namespace {

// The settings file: the one --config names, else the usual one in window
// sessions. A headless run reads only a file named outright, so that a
// player's settings never change what a script sees.
SettingsFile readSettings(const Options& options) {
    std::string path = options.configPath;
    if (path.empty() && !options.headless) path = defaultSettingsPath();
    if (path.empty()) return {};
    SettingsFile file = loadSettings(path);
    if (!options.configPath.empty() && file.editable && file.problems.empty() && !std::filesystem::exists(path))
        file.problems.push_back(path + ": no such file; using the defaults");
    return file;
}

// The window's options: the command line's, and the settings file's where
// the command line says nothing.
SdlOptions mergeSettings(const Options& options, const SettingsFile& file) {
    SdlOptions window = options.window;
    const Settings& s = file.settings;
    if (!window.scale) window.scale = s.window.scale;
    window.width = s.window.width;
    window.height = s.window.height;
    window.fullscreen = window.fullscreen || s.window.fullscreen.value_or(false);
    window.squarePixels = window.squarePixels || s.window.squarePixels.value_or(false);
    window.mute = window.mute || s.sound.mute.value_or(false);
    window.volume = s.sound.volume.value_or(window.volume);
    if (file.editable) {
        window.remember = [path = file.path](bool fullscreen, int width, int height) {
            std::string problem = rememberWindow(path, RememberedWindow{fullscreen, width, height});
            if (!problem.empty()) std::fprintf(stderr, "tumbrill: the window is not remembered: %s\n", problem.c_str());
        };
    }
    return window;
}

}  // namespace

int playProgram(Game& game) {
    try {
        try {
            initialise(game);
            runMainLoop(game);
        } catch (const CloseRequested&) {
            shutdown(game, 0);
        } catch (const RunTimeExceeded&) {
            std::fprintf(stderr, "tumbrill: the run passed --max-seconds\n");
            shutdown(game, 3);
        }
    } catch (const ProgramExit& exit) {
        return exit.status;
    } catch (const FatalError& error) {
        game.platform.enterTextMode();
        std::fprintf(stderr, "tumbrill: %s\n", error.what());
        return 1;
    }
    return 0;
}

int runTumbrill(const std::vector<std::string>& args) {
    Options options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "tumbrill: %s\n%s", error.what(), usageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tumbrill %s\n", TUMBRILL_VERSION);
        return 0;
    }

    SettingsFile settings = readSettings(options);
    for (const std::string& problem : settings.problems) std::fprintf(stderr, "tumbrill: %s\n", problem.c_str());

    std::unique_ptr<Platform> platform;
    HeadlessPlatform* headless = nullptr;
    try {
        if (options.headless) {
            HeadlessOptions h;
            if (!options.scriptPath.empty()) h.script = loadScript(options.scriptPath);
            h.startCentiseconds = options.startCentiseconds;
            h.maxMicros = options.maxMicros;
            h.wavPath = options.wavPath;
            auto p = std::make_unique<HeadlessPlatform>(std::move(h));
            headless = p.get();
            platform = std::move(p);
        } else {
            platform = makeSdlPlatform(mergeSettings(options, settings));
        }
    } catch (const ScriptError& error) {
        std::fprintf(stderr, "tumbrill: %s\n", error.what());
        return 2;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "tumbrill: %s\n", error.what());
        return 1;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace(nullptr, std::fclose);
    if (!options.tracePath.empty()) {
        trace.reset(std::fopen(options.tracePath.c_str(), "w"));
        if (!trace) {
            std::perror(("tumbrill: " + options.tracePath).c_str());
            return 1;
        }
    }

    // The demo is read before the recording is created: it may be the very
    // file that the new recording replaces.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> recording(nullptr, std::fclose);
    std::vector<RecordedGame> demoGames;
    try {
        if (!options.demoPath.empty()) demoGames = loadRecording(options.demoPath);
        if (!options.recordPath.empty()) recording.reset(createRecording(options.recordPath));
    } catch (const RecordingError& error) {
        std::fprintf(stderr, "tumbrill: %s\n", error.what());
        return 2;
    } catch (const FatalError& error) {
        std::fprintf(stderr, "tumbrill: %s\n", error.what());
        return 1;
    }

    watchCloseSignals();
    Game game(*platform);
    game.trace = trace.get();
    game.recording = recording.get();
    game.demoGames = std::move(demoGames);
    if (headless) headless->setStateWriter([&game](const std::string& path) { writeStateJson(game, path); });
    return playProgram(game);
}

}  // namespace tumbrill
