// SPDX-License-Identifier: MIT
#include "cli/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "backends/headless/headless_platform.h"
#include "backends/sdl/window_module.h"
#include "backends/video/video_module.h"
#include "cli/fatal_advice.h"
#include "cli/file_places.h"
#include "cli/option_changes.h"
#include "cli/options.h"
#include "cli/same_file.h"
#include "cli/set_aside.h"
#include "cli/settings.h"
#include "cli/share_link.h"
#include "cli/submit.h"
#include "engine/program.h"
#include "engine/state_json.h"
#include "files/careful_file.h"
#include "files/input_file.h"
#include "files/line_file.h"
#include "frontend/game_over.h"
#include "frontend/icon.h"
#include "frontend/recording_file.h"
#include "frontend/score_file.h"
#include "frontend/verify.h"
#include "platform/close_signals.h"
#include "platform/host.h"
#include "platform/translate.h"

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
        file.problems.push_back(fill("{1}: no such file; using the defaults", {path}));
    return file;
}

// Whether the game runs responsive: --responsive, or the settings' controls.responsive.
bool respondsAtOnce(const Options& options, const SettingsFile& file) {
    return options.window.responsive || file.settings.controls.responsive.value_or(false);
}

// How the game draws its pieces and its line clears: the command line's
// choice, else the settings file's.
bool marksPieces(const Options& options, const SettingsFile& file) {
    return options.markedPieces.value_or(file.settings.display.markedPieces.value_or(false));
}
bool looksCrt(const Options& options, const SettingsFile& file) {
    return options.crtLook.value_or(file.settings.display.crtLook.value_or(false));
}
bool reducesFlashing(const Options& options, const SettingsFile& file) {
    return options.reduceFlashing || file.settings.display.reduceFlashing.value_or(false);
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
    window.integerScaling = window.integerScaling || s.window.integerScaling.value_or(false);
    window.screenshot4x3 = s.window.screenshot4x3.value_or(false);
    window.mute = window.mute || s.sound.mute.value_or(false);
    window.volume = s.sound.volume.value_or(window.volume);
    window.pauseOnFocusLoss = s.window.pauseOnFocusLoss.value_or(window.pauseOnFocusLoss);
    window.responsive = respondsAtOnce(options, file);
    window.crtLook = looksCrt(options, file);
    window.markedPieces = marksPieces(options, file);
    window.reduceFlashing = reducesFlashing(options, file);
    window.bindings = s.bindings;
    for (size_t i = 0; i < OPTION_COMMANDS.size(); ++i) {
        window.playKeys[i] = defaultKeyName(OPTION_COMMANDS[i]);
        for (const BindingEntry& entry : s.keyTable)
            if (entry.command == OPTION_COMMANDS[i] && !entry.names.empty()) window.playKeys[i] = entry.names.front();
    }
    window.saveOptions = [file](const OptionChoices& before, const OptionChoices& after) {
        return saveChoices(file, before, after);
    };
    if (file.editable) {
        window.remember = [path = file.path](bool fullscreen, int width, int height) {
            try {
                rememberWindow(path, RememberedWindow{fullscreen, width, height});
            } catch (const FileError& problem) {
                std::fprintf(stderr, "tumbrill: %s\n",
                             fill("the window is not remembered: {1}", {problem.what()}).c_str());
            }
        };
    }
    return window;
}

// A standard stream closed by whoever started the program is opened on
// /dev/null, before any file is opened: or the first file opened would get
// its number, and the messages meant for stderr would land in that file.
void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// --help and --version: status 1 when the text did not get out.
int writeOut(const std::string& text) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tumbrill: %s\n",
                     fill("standard output: {1}", {std::strerror(errno ? errno : EIO)}).c_str());
        return 1;
    }
    return 0;
}

// Every file the run will read or write, for the check that no two of
// them are one file.
std::vector<RunFile> filesOfTheRun(const Options& options, const std::vector<ScriptEvent>& script,
                                   const std::string& scoreFile) {
    std::vector<RunFile> files;
    auto add = [&](const std::string& role, const std::string& path, bool output, std::string mayShare = "",
                   std::string group = "") {
        if (!path.empty()) files.push_back(RunFile{role, path, output, std::move(mayShare), std::move(group)});
    };
    add("--script", options.scriptPath, false);
    add("--demo", options.demoPath, false);
    add("--config", options.configPath, false);
    add(_("the score file"), scoreFile, true);
    add("--trace", options.tracePath, true);
    add("--record", options.recordPath, true, "--demo");
    add("--wav", options.wavPath, true);
    add("--video", options.videoPath, true);
    for (const ScriptEvent& event : script) {
        if (event.kind != ScriptEvent::Kind::Screenshot && event.kind != ScriptEvent::Kind::State) continue;
        const char* role = event.kind == ScriptEvent::Kind::Screenshot ? N_("the script's screenshot '{1}'")
                                                                       : N_("the script's state '{1}'");
        add(fill(role, {*event.text}), *event.text, true, "", "script");
    }
    return files;
}

// The score table at start-up. A damaged one in a window session: the
// player chooses in a box between an empty table, the damaged file kept
// beside it under a new name, and quitting (false). While the box was up,
// another copy of the game may have done the same and saved a new table:
// that table stays, and the game goes on with it. The rest throws.
bool loadScores(Game& game, bool window) {
    for (;;) {
        std::string damaged;
        try {
            loadHighScores(game);
            return true;
        } catch (const DamagedScoreFile& error) {
            if (!window) throw;
            if (!windowModule().askToStartEmptyTable(error.what())) return false;
            damaged = error.bytes;
        }
        std::optional<std::string> kept = setAside(game.highScoreFile, damaged);
        game.host.warn(
            kept ? fill("{1}: the damaged table is kept as {2}; the table starts empty", {game.highScoreFile, *kept})
                 : fill("{1}: the table was mended meanwhile; the game goes on with it", {game.highScoreFile}));
    }
}

// A fatal error before the game starts: on stderr, and in a window session
// in a message box too, with `advice` (what to do; may be empty).
int fail(const Options& options, int status, const std::string& message, std::string advice) {
    if (options.headless) advice.clear();
    try {
        if (!options.headless) {
            windowModule().showFatalError(message, advice);
            return status;
        }
    } catch (const WindowModuleMissing&) {  // no message box then: stderr has it all
    }
    std::fprintf(stderr, "tumbrill: %s\n", message.c_str());
    if (!advice.empty()) std::fprintf(stderr, "tumbrill: %s\n", advice.c_str());
    return status;
}

// The game's icon for the window, drawn on a scratch machine.
constexpr int WINDOW_ICON_SIZE = 64;
std::vector<uint8_t> windowIcon() {
    HeadlessPlatform machine{HeadlessOptions{}};
    Game game(machine);
    drawIconScene(game);
    return iconRgb(machine.video, WINDOW_ICON_SIZE);
}

std::unique_ptr<LineFile> createLineFile(const std::string& path, const LineFileWords& words, OutputReport& report) {
    return path.empty() ? nullptr : std::make_unique<LineFile>(path, words, report);
}

// Reads the recording `path` as --demo does, into its text and games: 0, or
// the status of a failure said on stderr (2 for a file --demo refuses).
int readRecording(const std::string& path, std::string& text, std::vector<RecordedGame>& games) {
    try {
        text = readRecordingFile(path);
        std::string warning;
        games = parseRecording(text, path, &warning);
        if (!warning.empty()) std::fprintf(stderr, "tumbrill: %s\n", fill("warning: {1}", {warning}).c_str());
    } catch (const BadInput& error) {
        std::fprintf(stderr, "tumbrill: %s\n", error.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tumbrill: %s\n", fill("{1}: out of memory while reading it", {path}).c_str());
        return 1;
    }
    return 0;
}

// `status`, or 1 when what went to stdout could not be written.
int flushedStdout(int status) {
    if (std::fflush(stdout) == 0) return status;
    std::fprintf(stderr, "tumbrill: %s\n", fill("standard output: {1}", {std::strerror(errno ? errno : EIO)}).c_str());
    return 1;
}

// --verify: every game of the recording replayed and judged, one JSON line
// each on stdout, each inconsistency named on stderr too.
int verify(const std::string& path) {
    std::string text;
    std::vector<RecordedGame> games;
    if (int status = readRecording(path, text, games)) return status;
    int status = 0;
    judgeGames(games, [&](const Game& game, const GameVerdict& verdict) {
        std::fputs(verdictJson(game, verdict).c_str(), stdout);
        if (verdict.consistent) return;
        std::fprintf(stderr, "tumbrill: %s\n", inconsistency(path, verdict).c_str());
        status = 1;
    });
    return flushedStdout(status);
}

// --share-link: the link on stdout, for a file --demo would replay.
int printShareLink(const std::string& path, const std::string& site) {
    std::string text;
    std::vector<RecordedGame> games;
    if (int status = readRecording(path, text, games)) return status;
    std::string link = shareLink(site, text);
    if (link.size() > LONGEST_LINK_BROWSERS_OPEN)
        std::fprintf(stderr, "tumbrill: %s\n",
                     fill("warning: {1}: the link is {2} characters long, and Chromium opens none longer than {3}: "
                          "share fewer of its games, or the file itself",
                          {path, std::to_string(link.size()), std::to_string(LONGEST_LINK_BROWSERS_OPEN)})
                         .c_str());
    std::printf("%s\n", link.c_str());
    return flushedStdout(0);
}

// --submit: the file checked as --demo would read it, then sent.
int submit(const Options& options) {
    std::string text;
    std::vector<RecordedGame> games;
    if (int status = readRecording(options.submitPath, text, games)) return status;
    return flushedStdout(submitRecording(options.server, options.playerName, options.submitPath, text));
}

// What a run reads before anything is written: the script, the recording to
// replay, the settings and the warnings of the start.
struct Inputs {
    FilePlaces places;
    std::vector<ScriptEvent> script;
    std::vector<RecordedGame> demoGames;
    SettingsFile settings;
    std::vector<std::string> warnings;
};

// Reads and checks everything the run reads, before any file it writes is
// created, so that a run refused for bad input leaves every file as it was:
// 0, or the status of a failure said on stderr.
int readInputs(const Options& options, Inputs& inputs) {
    inputs.places = chooseFilePlaces(options.headless, options.scoreFile);
    std::string reading;
    try {
        reading = options.scriptPath;
        if (!options.scriptPath.empty()) inputs.script = loadScript(options.scriptPath);
        reading = options.demoPath;
        std::string warning;
        if (!options.demoPath.empty()) inputs.demoGames = loadRecording(options.demoPath, &warning);
        if (!warning.empty()) std::fprintf(stderr, "tumbrill: %s\n", fill("warning: {1}", {warning}).c_str());
        refuseSharedFiles(filesOfTheRun(options, inputs.script, inputs.places.scoreFile));
    } catch (const RecordingError& error) {
        // Opened from the desktop, the recording's problem shows in a box.
        return fail(options, 2, error.what(), "");
    } catch (const BadInput& error) {
        std::fprintf(stderr, "tumbrill: %s\n", error.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tumbrill: %s\n", fill("{1}: out of memory while reading it", {reading}).c_str());
        return 1;
    }

    inputs.settings = readSettings(options);
    inputs.warnings = inputs.settings.problems;
    if (!inputs.places.note.empty()) inputs.warnings.push_back(inputs.places.note);
    // A recording the game could not have played still plays, with a note.
    judgeGames(inputs.demoGames, [&](const Game&, const GameVerdict& verdict) {
        if (!verdict.consistent)
            inputs.warnings.push_back(
                fill(N_("{1}; it is replayed all the same"), {inconsistency(options.demoPath, verdict)}));
    });
    return 0;
}

// The back end the run asks for: the headless machine (also `headless`),
// or the window from its module.
std::unique_ptr<BackEnd> makeBackEnd(const Options& options, Inputs& inputs, HeadlessPlatform*& headless) {
    if (options.headless) {
        HeadlessOptions h;
        h.script = std::move(inputs.script);
        h.startCentiseconds = options.startCentiseconds;
        h.maxMicros = options.maxMicros;
        // A run without a script has no last action to count from: a
        // replay ends after the recording's last game.
        if (h.maxMicros < 0 && !options.scriptPath.empty()) {
            h.maxMicros = scriptEndMicros(h.script);
            h.maxIsScriptEnd = h.maxMicros >= 0;
        }
        h.skipWaits = !options.everyPoll;
        h.responsive = respondsAtOnce(options, inputs.settings);
        auto made = std::make_unique<HeadlessPlatform>(std::move(h));
        headless = made.get();
        return made;
    }
    SdlOptions window = mergeSettings(options, inputs.settings);
    window.screenshotFolder = inputs.places.screenshotFolder;
    window.icon = windowIcon();
    window.iconSize = WINDOW_ICON_SIZE;
    return windowModule().makePlatform(window);
}

// The files the run writes as it plays.
struct Outputs {
    std::unique_ptr<LineFile> trace;
    std::unique_ptr<LineFile> recording;
};

// Reads the score file (an input too: a damaged one ends the run before any
// output is created) and opens the outputs: true to play on; false with the
// status to end with, after a failure (told), or Quit in the damaged-table
// box (1) or a close signal there (0), which leave the file as it is.
bool openOutputs(const Options& options, const SettingsFile& settings, Game& game, HeadlessPlatform* headless,
                 Outputs& outputs, int& status) {
    try {
        if (!loadScores(game, !options.headless)) {
            status = closeSignalled() ? 0 : 1;
            return false;
        }
        // A missing video module, too, before any output is created.
        const VideoModule* videoWriter = options.videoPath.empty() ? nullptr : &videoModule();
        outputs.trace = createLineFile(options.tracePath, TRACE_FILE, game.host.outputs);
        outputs.recording = createLineFile(options.recordPath, RECORDING_FILE, game.host.outputs);
        if (headless && !options.wavPath.empty()) headless->recordSound(options.wavPath);
        if (headless && videoWriter) {
            VideoFormat format{};
            videoFormatOf(options.videoPath, format);
            const bool crt = looksCrt(options, settings);
            headless->recordVideo(
                videoWriter->open(options.videoPath, format, options.videoScale, crt, game.host.outputs),
                options.scriptPath.empty());
        }
    } catch (const std::runtime_error& error) {  // a damaged score file, an output that cannot be created
        status = fail(options, 1, error.what(), fatalAdvice(error.what()));
        return false;
    } catch (const OutputFailed&) {  // reported as it failed
        status = 1;
        return false;
    }
    return true;
}

int run(const Options& options) {
    if (!options.verifyPath.empty()) return verify(options.verifyPath);
    if (!options.shareLinkPath.empty()) return printShareLink(options.shareLinkPath, options.site);
    if (!options.submitPath.empty()) return submit(options);
    catchBrokenPipes();
    // From here on a close signal ends the run as Exit does, a message box
    // shown or not.
    watchCloseSignals();
    Inputs inputs;
    if (int status = readInputs(options, inputs)) return status;

    std::unique_ptr<BackEnd> backEnd;
    HeadlessPlatform* headless = nullptr;
    try {
        backEnd = makeBackEnd(options, inputs, headless);
        // The data folder is made once the window is open: a run that
        // cannot open one leaves no trace.
        try {
            makeDataFolder(inputs.places);
        } catch (const FileError& error) {
            inputs.warnings.push_back(dataFolderProblem(error));
        }
        backEnd->warnAll(inputs.warnings);
        inputs.warnings.clear();
    } catch (const std::runtime_error& error) {
        for (const std::string& warning : inputs.warnings) std::fprintf(stderr, "tumbrill: %s\n", warning.c_str());
        return fail(options, 1, error.what(), fatalAdvice(error.what()));
    }

    Game game(*backEnd);
    backEnd->saveBeforeLoss = [&game] { saveWithTheNameBeingEntered(game); };
    backEnd->gameChoicesSaved = [&game](const GameChoices& choices) { takeChoices(game, choices); };
    game.highScoreFile = inputs.places.scoreFile;
    game.demoGames = std::move(inputs.demoGames);
    game.demoExit = options.demoExit;
    game.demoAtOnce = options.watch;
    // A replay with nobody to play (no script), or one that ends the
    // program when its games are over.
    game.onlyWatching = !options.demoPath.empty() && (options.headless ? options.scriptPath.empty() : options.demoExit);
    Outputs outputs;
    if (int status = 0; !openOutputs(options, inputs.settings, game, headless, outputs, status)) return status;

    game.trace = outputs.trace.get();
    game.recording = outputs.recording.get();
    game.responsive = respondsAtOnce(options, inputs.settings);
    game.markedPieces = marksPieces(options, inputs.settings);
    game.reduceFlashing = reducesFlashing(options, inputs.settings);
    if (headless) {
        headless->setStateWriter(
            [&game](const std::string& path, std::string& error) { return writeStateJson(game, path, error); });
    }
    int status = playProgram(game);
    try {
        if (outputs.trace) outputs.trace->close();
        if (outputs.recording) outputs.recording->close();
        backEnd->finishOutputs();
    } catch (const OutputFailed&) {}
    if (backEnd->outputs.anyFailed()) {
        backEnd->outputs.repeat();
        status = 1;
    }
    return status;
}

}  // namespace

int playProgram(Game& game) {
    try {
        try {
            initialise(game);
            runMainLoop(game);
        } catch (const CloseRequested&) {
            shutdown(game, 0);
        } catch (const RunTimeExceeded& exceeded) {
            if (!exceeded.scriptEnded) {
                std::fprintf(stderr, "tumbrill: %s\n", _("the run passed --max-seconds"));
                shutdown(game, 3);
            }
            std::fprintf(stderr, "tumbrill: %s\n",
                         fill("the script has no close: the run ended {1} s after its last action",
                              {std::to_string(SCRIPT_END_SECONDS)})
                             .c_str());
            shutdown(game, 4);
        }
    } catch (const ProgramExit& exit) {
        return exit.status;
    } catch (const FatalError& error) {
        game.machine.enterTextMode();
        game.host.tellFatal(error.what(), fatalAdvice(error.what()));
        return 1;
    } catch (const OutputFailed&) {
        game.machine.enterTextMode();
        return 1;
    }
    return 0;
}

int runTumbrill(const std::vector<std::string>& args) {
    openClosedStandardStreams();
    try {
        Options options;
        try {
            options = parseOptions(args);
        } catch (const UsageError& error) {
            std::fprintf(stderr, "tumbrill: %s\n%s", error.what(), usageText().c_str());
            return 2;
        }
        if (options.help) return writeOut(helpText());
        if (options.version) return writeOut(std::string("tumbrill ") + TUMBRILL_VERSION + "\n");
        return run(options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tumbrill: %s\n", _("out of memory"));
        return 1;
    }
}

}  // namespace tumbrill
