// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <functional>

#include "backends/headless/script.h"
#include "backends/video/video_module.h"
#include "cli/submit.h"
#include "files/printable.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// Where an option has an effect: with the window, in a headless run, in
// both, on its own, or it only tells about the program.
enum class Scope { Window, Headless, Either, Alone, About };

// One option of the command line. Adding an option is adding an entry to
// the table below: its names, the value it takes (none for a switch), its
// line of help, where it has an effect, and what it does to the Options.
struct OptionSpec {
    // Handed to CLI11 as it stands, and searched by longName(), so it must hold a name that starts
    // with "--".
    const char* names;      // "--scale", or "-h,--help"
    // Also decides how parseOptions() registers the entry: nullptr makes a flag that refuses
    // "=value", anything else makes an option that requires a value.
    const char* valueName;  // "N", "FILE"; nullptr for a switch
    const char* help;       // may hold '\n' for more lines
    Scope scope;
    // Gets the long name for its messages, and the last value given on the command line, or an
    // empty string for a switch. It refuses a bad value by throwing UsageError.
    std::function<void(Options&, const std::string& option, const std::string& value)> apply;
};

// The value is the user's own text, so it goes through printable() before it enters the message.
// `wanted` completes the sentence, as in "--scale wants a whole number from 1 to 16, not '99'".
[[noreturn]] void refuse(const std::string& option, const std::string& wanted, const std::string& value) {
    throw UsageError(fill("{1} wants {2}, not '{3}'", {option, wanted, printable(value)}));
}

// A decimal number written out whole, within its range.
int64_t wholeNumber(const std::string& option, const std::string& value, int64_t low, int64_t high) {
    // from_chars() skips no spaces and takes no plus sign, and it stops at the first character
    // that is no digit. The test that `end` is the end of the text is what refuses "4x", where it
    // stops before the x; a number too big for 64 bits comes back as an error instead of wrapping
    // round.
    int64_t n = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || n < low || n > high)
        refuse(option, fill("a whole number from {1} to {2}", {std::to_string(low), std::to_string(high)}), value);
    return n;
}

// Refuses the empty name of "--trace=", because an empty path in Options means that the option was
// not given. Whether the file can be opened shows later, when the run uses it.
std::string fileName(const std::string& option, const std::string& value) {
    if (value.empty()) refuse(option, _("a file name"), value);
    return value;
}

// The one list from which the parser, the help text and the rewording of CLI11's errors all work,
// so a new entry reaches the three of them together.
const std::vector<OptionSpec>& optionTable() {
    // Built once, on the first call, and shared from then on. N_() just marks a text for
    // translation; helpText() translates it when it prints it. The order of the entries matters:
    // it is the order of the help within a group, and the order in which parseOptions() applies
    // the options and finds their errors.
    static const std::vector<OptionSpec> table = {
        {"--fullscreen", nullptr, N_("start in fullscreen (Alt+Enter toggles it)"), Scope::Window,
         [](Options& o, const std::string&, const std::string&) { o.window.fullscreen = true; }},
        {"--scale", "N", N_("window size N times 320 x 240 (default: the largest\nthat fits the screen)"),
         Scope::Window,
         [](Options& o, const std::string& option, const std::string& value) {
             // The range is checked before the cast, so the 64-bit number fits an int.
             o.window.scale = static_cast<int>(wholeNumber(option, value, 1, 16));
         }},
        {"--square-pixels", nullptr, N_("show 320 x 200 with square pixels instead of 4:3"), Scope::Window,
         [](Options& o, const std::string&, const std::string&) { o.window.squarePixels = true; }},
        {"--integer-scaling", nullptr,
         N_("scale the picture by whole multiples only, with\nblack borders (in fullscreen, or a window resized\nby "
            "hand)"),
         Scope::Window, [](Options& o, const std::string&, const std::string&) { o.window.integerScaling = true; }},
        {"--mute", nullptr, N_("no sound; the game keeps its pace"), Scope::Window,
         [](Options& o, const std::string&, const std::string&) { o.window.mute = true; }},

        {"--headless", nullptr, N_("run without a window"), Scope::Headless,
         [](Options& o, const std::string&, const std::string&) { o.headless = true; }},
        {"--script", N_("FILE"), N_("timed key presses, screenshots and state dumps"), Scope::Headless,
         [](Options& o, const std::string& option, const std::string& value) {
             o.scriptPath = fileName(option, value);
         }},
        {"--clock", "HH:MM:SS.cc", N_("the time of day at start (default 12:00:00.00)"), Scope::Headless,
         [](Options& o, const std::string& option, const std::string& value) {
             // On failure parseClock() leaves the start time untouched, and refuse() then ends the
             // parse.
             if (!parseClock(value, o.startCentiseconds)) refuse(option, "HH:MM:SS.cc", value);
         }},
        {"--max-seconds", "S", N_("end the run after S virtual seconds, status 3"), Scope::Headless,
         [](Options& o, const std::string& option, const std::string& value) {
             // Until this is given maxMicros stays at -1, and a negative value is read as "no
             // limit was asked for".
             if (!parseSeconds(value, o.maxMicros)) refuse(option, _("seconds"), value);
         }},
        {"--wav", N_("FILE"), N_("record the speaker as 16-bit mono WAV at 48 kHz"), Scope::Headless,
         [](Options& o, const std::string& option, const std::string& value) { o.wavPath = fileName(option, value); }},
        {"--video", N_("FILE"),
         N_("write the pictures and the sound as a video: FILE\nending in .mp4 (H.264, AAC), .webm (VP9, Opus)\nor "
            ".gif (the game's colours, no sound); with --demo\nand no --script it holds the games of the\nrecording, "
            "and "
            "the run ends after the last"),
         Scope::Headless,
         [](Options& o, const std::string& option, const std::string& value) {
             // The format found here only proves that the name's ending is known. It is not kept:
             // the run works it out again from videoPath when it opens the video.
             VideoFormat format;
             if (!videoFormatOf(value, format)) refuse(option, _("a file name ending in .mp4, .webm or .gif"), value);
             o.videoPath = value;
         }},
        {"--video-scale", "N", N_("the video N times 320 x 240 (default 3: 960 x 720)"), Scope::Headless,
         [](Options& o, const std::string& option, const std::string& value) {
             // At the upper limit of 8 the video is 2560 x 1920.
             o.videoScale = static_cast<int>(wholeNumber(option, value, 1, 8));
         }},
        {"--every-poll", nullptr,
         N_("make every poll of a wait, 20 us apart, instead of\nskipping those that cannot find anything new\n(the "
            "same "
            "run, only slower)"),
         Scope::Headless, [](Options& o, const std::string&, const std::string&) { o.everyPoll = true; }},

        {"--trace", N_("FILE"), N_("write one JSON line per game event to FILE"), Scope::Either,
         [](Options& o, const std::string& option, const std::string& value) {
             o.tracePath = fileName(option, value);
         }},
        {"--record", N_("FILE"), N_("write every game played to FILE as it is played"), Scope::Either,
         [](Options& o, const std::string& option, const std::string& value) {
             o.recordPath = fileName(option, value);
         }},
        {"--responsive", nullptr,
         N_("a short tap still counts, and a move shows at once;\nthe ticks and the rules stay the game's own"),
         Scope::Either, [](Options& o, const std::string&, const std::string&) { o.window.responsive = true; }},
        {"--look", N_("WORD"),
         N_("sharp (the default), or crt: the picture as a\nmonitor of the day showed it, scanlines between\nthe "
            "game's rows and a soft glow (the window, its\n4:3 screenshots, --video but a GIF)"),
         Scope::Either,
         [](Options& o, const std::string& option, const std::string& value) {
             // Both words are compared exactly, so "CRT" is refused.
             if (value != "sharp" && value != "crt") refuse(option, "sharp or crt", value);
             // "sharp" stores false, which is not the same as leaving the field unset: a stored
             // false overrides a settings file that asks for crt, while an unset field lets the
             // file decide.
             o.crtLook = value == "crt";
         }},
        {"--pieces", N_("WORD"),
         N_("colour (the default), or marked: each piece's\nblocks carry a mark of its own, for a player who\ncannot "
            "tell the colours apart"),
         Scope::Either,
         [](Options& o, const std::string& option, const std::string& value) {
             if (value != "colour" && value != "marked") refuse(option, "colour or marked", value);
             // As with --look, "colour" stores a definite false and so wins over a settings file
             // that asks for marked pieces.
             o.markedPieces = value == "marked";
         }},
        {"--reduce-flashing", nullptr,
         N_("full rows stay lit as they clear instead of\nflashing ten times; the game's pace stays the same"),
         Scope::Either, [](Options& o, const std::string&, const std::string&) { o.reduceFlashing = true; }},
        {"--config", N_("FILE"),
         N_("read the settings from FILE instead "
            "of\n$XDG_CONFIG_HOME/tumbrill/tumbrill.toml\n(~/.config/tumbrill/tumbrill.toml); a headless\nrun reads "
            "settings only from a FILE named here"),
         Scope::Either,
         [](Options& o, const std::string& option, const std::string& value) {
             o.configPath = fileName(option, value);
         }},
        {"--score-file", N_("FILE"), N_("keep the ten best scores in FILE (see Files below)"), Scope::Either,
         [](Options& o, const std::string& option, const std::string& value) {
             o.scoreFile = fileName(option, value);
         }},
        {"--demo", N_("FILE"),
         N_("the title screen's demo replays the games in FILE\n(written by --record) instead of its own"),
         Scope::Either,
         [](Options& o, const std::string& option, const std::string& value) { o.demoPath = fileName(option, value); }},
        {"--demo-exit", nullptr,
         N_("end the program after the last game of --demo FILE\n(instead of going back to the title)"), Scope::Either,
         [](Options& o, const std::string&, const std::string&) { o.demoExit = true; }},

        {"--verify", N_("FILE"),
         N_("replay every game of the recording FILE at once,\nwithout a window, and print one JSON line a game:\nits "
            "score, lines, level, board, and whether the\nrecording is one the game could have written\n(status 1 when "
            "one is not); no other option goes\nwith it"),
         Scope::Alone,
         [](Options& o, const std::string& option, const std::string& value) {
             o.verifyPath = fileName(option, value);
         }},
        {"--share-link", N_("FILE"),
         N_("print a link that replays the recording FILE in a\nbrowser: the page at --site URL with the file\n"
            "compressed in the link's #watch= part, which no\nserver sees; needs --site, no other option"),
         Scope::Alone,
         [](Options& o, const std::string& option, const std::string& value) {
             o.shareLinkPath = fileName(option, value);
         }},
        {"--site", "URL", N_("the address of the web page for --share-link"), Scope::Alone,
         [](Options& o, const std::string& option, const std::string& value) {
             // An empty address would look like a missing --site to the checks in parseOptions(),
             // so it is refused here with a message of its own.
             if (value.empty()) refuse(option, _("the address of the web page"), value);
             o.site = value;
         }},

        {"--submit", N_("FILE"),
         N_("send the recording FILE to the leaderboard at\n--server URL under --name NAME: the server replays\nevery "
            "game of it and keeps those that ended;\nprints each game's rank (status 1 when the server\nrefuses the "
            "file or cannot be reached)"),
         Scope::Alone,
         [](Options& o, const std::string& option, const std::string& value) {
             o.submitPath = fileName(option, value);
         }},
        {"--server", "URL", N_("the leaderboard's address for --submit, such as\nhttps://example.org/"), Scope::Alone,
         [](Options& o, const std::string& option, const std::string& value) {
             // badServerAddress() returns what the address should have been, in words that fit
             // refuse(), or an empty string when it finds nothing to object to.
             if (std::string wanted = badServerAddress(value); !wanted.empty()) refuse(option, wanted, value);
             o.server = value;
         }},
        {"--name", N_("NAME"), N_("the player's name for --submit, as in the table\nof the ten best scores"),
         Scope::Alone,
         [](Options& o, const std::string& option, const std::string& value) {
             // An empty name would count as no --name at all in the later checks, which use
             // emptiness to tell what was given.
             if (value.empty()) refuse(option, _("a player's name"), value);
             o.playerName = value;
         }},

        {"-h,--help", nullptr, N_("show this help and exit"), Scope::About,
         [](Options& o, const std::string&, const std::string&) { o.help = true; }},
        {"--version", nullptr, N_("show the version and exit"), Scope::About,
         [](Options& o, const std::string&, const std::string&) { o.version = true; }},
    };
    return table;
}

// "--scale" of "-h,--help": the long name, by which messages call it.
std::string longName(const OptionSpec& spec) {
    // In "-h,--help" the first "--" stands at index 3, which leaves "--help"; a name such as
    // "--scale" comes back whole. An entry without "--" would make substr() throw.
    std::string names = spec.names;
    return names.substr(names.find("--"));
}

// CLI11's own messages in the words of the rest of the program.
[[noreturn]] void refuseParse(const CLI::ParseError& error) {
    // Works on the wording of CLI11's messages, since that is where the option's name is found. A
    // CLI11 release that words them differently would fall through to the last line, and its text
    // would be shown unchanged.
    std::string what = error.what();
    for (const OptionSpec& spec : optionTable()) {
        std::string name = longName(spec);
        // rfind() with position 0 tests whether the message starts with the name. The colon is
        // part of the test, so that "--video" does not match a message about "--video-scale".
        if (what.rfind(name + ":", 0) == 0) throw UsageError(fill("option '{1}' needs a value", {name}));
        // This message of CLI11 names the flag without its dashes, hence substr(2): "--mute=yes"
        // is reported as "mute was given a disallowed flag override".
        if (what.rfind(name.substr(2) + " was given a disallowed flag override", 0) == 0)
            throw UsageError(fill("option '{1}' takes no value", {name}));
    }
    throw UsageError(what);
}

}  // namespace

// Printed after the error message when the command line is refused, so it stays short and points
// to --help.
std::string usageText() {
    return std::string(
        _("Usage: tumbrill [OPTION]... [RECORDING]\n"
          "Try 'tumbrill --help' for more information.\n"));
}

// Puts together fixed texts and the option table. Translation happens at each call, so the
// language must be set up before.
std::string helpText() {
    std::string text =
        _("Usage: tumbrill [OPTION]... [RECORDING]\n"
          "A falling-block puzzle game for 320 x 200 pixels, 256 colours and a PC speaker.\n"
          "A RECORDING named alone (a file of --record, *.tumbrill-rec) is watched: its\n"
          "games play at once with the replay keys below, and the program ends after\n"
          "the last (--demo RECORDING --demo-exit, without waiting on the title screen).\n");
    // The order here is the order of the groups in the help, whatever the order of the table. A
    // scope missing from this list would leave its options out of the help without any error. The
    // empty heading sets --help and --version apart by a blank line alone.
    const std::pair<Scope, const char*> groups[] = {
        {Scope::Window, N_("Window:")},
        {Scope::Headless, N_("Headless runs (no window, no sound device, a virtual clock):")},
        {Scope::Either, N_("Either:")},
        {Scope::Alone, N_("Checking and sharing a recording:")},
        {Scope::About, ""},
    };
    // Width of the left part, and so the indent of every line of an option's help.
    constexpr size_t HELP_COLUMN = 27;
    for (auto [scope, heading] : groups) {
        text += "\n";
        // An empty heading must not reach the translation: gettext answers an empty string with
        // the header of its catalogue.
        if (*heading) text += std::string(_(heading)) + "\n";
        for (const OptionSpec& spec : optionTable()) {
            if (spec.scope != scope) continue;
            // Six spaces, the long name and the value's name: "--scale N" gives 15 characters,
            // which the next line pads to 27.
            std::string left = "      " + longName(spec) + (spec.valueName ? std::string(" ") + _(spec.valueName) : "");
            // Keeps at least one space before the help, even when a long or translated left part
            // reaches the column: 30 characters become 31 instead of being cut to 27.
            left.resize(std::max(left.size() + 1, HELP_COLUMN), ' ');
            std::string help = _(spec.help);
            // Indents the later lines of the help to the column of the first. The search goes on
            // behind the newline just handled, over the inserted spaces, so each newline is
            // treated once.
            for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
                help.insert(at + 1, HELP_COLUMN, ' ');
            text += left + help + "\n";
        }
    }
    text += "\n";
    text +=
        _("Keys:\n"
          "  In the menu   Up/Down choose, Left/Right change the start level, Enter selects\n"
          "  In a game     Left/Right move, Up rotates, Down drops, P pauses,\n"
          "                Q asks to quit (Y or N)\n"
          "  Anywhere      Alt+Enter toggles fullscreen, F12 saves a screenshot\n"
          "  Replaying a recording (--demo FILE, once its games play)\n"
          "                Space or P pauses and resumes, Right steps one tick\n"
          "                while paused, Up/Down speed 1/4x, 1/2x, 1x, 2x, 4x, 8x,\n"
          "                Page Down/Page Up the next/previous game, Home the game\n"
          "                again, Escape leaves for the title; the title and a\n"
          "                line under the picture show game n of N, time and\n"
          "                speed; any other key stops the demo\n");
    text += "\n";
    text +=
        _("Files:\n"
          "  The ten best scores are kept in hiscore.hi in the current folder when there\n"
          "  is one (and always in headless runs), else in\n"
          "  $XDG_DATA_HOME/tumbrill/hiscore.hi (~/.local/share/tumbrill/hiscore.hi);\n"
          "  --score-file FILE names the file outright.\n"
          "  F12 saves tumbrill-NNNN.png in the Tumbrill folder of your pictures folder\n"
          "  ($XDG_PICTURES_DIR, ~/Pictures), or beside hiscore.hi in the current folder.\n"
          "  Settings: $XDG_CONFIG_HOME/tumbrill/tumbrill.toml\n"
          "  (~/.config/tumbrill/tumbrill.toml) in window sessions, or --config FILE.\n");
    text += "\n";
    text +=
        _("Exit status:\n"
          "  0  left through Exit, the window's close button, Ctrl+C, SIGTERM or SIGHUP\n"
          "  1  the score file, the display, a file the run writes or memory failed;\n"
          "     with --verify, a game of the recording is not one the game could have\n"
          "     played; with --submit, the server refused the recording or could not\n"
          "     be reached\n"
          "  2  a bad command line, script, --demo, --verify or --submit file, or two\n"
          "     names of one file\n"
          "  3  a headless run passed --max-seconds\n"
          "  4  a headless script without close: the run ended 60 s after its last action\n");
    return text;
}

// Reads from left to right with `at` as the shared position of the two helpers below.
// `centiseconds` is written only on success, so a refused text leaves the caller's value alone.
bool parseClock(const std::string& text, int64_t& centiseconds) {
    // Fields of digits only: hours of one or two, minutes and seconds of
    // two, hundredths of one or two.
    size_t at = 0;
    // Takes up to `most` digits and moves `at` past them; true when there were at least `least`.
    // With no more than two digits the value cannot overflow. A third digit stays unread, and the
    // next separator or the test for the end of the text then fails on it.
    auto field = [&](size_t least, size_t most, int& value) {
        size_t start = at;
        value = 0;
        while (at < text.size() && at - start < most && text[at] >= '0' && text[at] <= '9')
            value = value * 10 + (text[at++] - '0');
        return at - start >= least;
    };
    // Steps over the character only when it is there, so a failed test leaves `at` in place and
    // the optional parts can be tried in turn. The increment sits in the condition because its
    // result, at least 1, counts as true.
    auto separator = [&](char c) { return at < text.size() && text[at] == c && ++at; };
    int h = 0, m = 0, s = 0, cc = 0;
    // Hours and minutes are required: "9:05" is accepted, "9:5" and "9" are not.
    if (!field(1, 2, h) || !separator(':') || !field(2, 2, m)) return false;
    if (separator(':')) {
        if (!field(2, 2, s)) return false;
        if (separator('.')) {
            // Remembers where the hundredths begin, since their value alone cannot tell ".5" from
            // ".05": the first has one digit and becomes 50, the second has two and stays 5.
            size_t start = at;
            if (!field(1, 2, cc)) return false;
            if (at - start == 1) cc *= 10;
        }
    }
    // Text left over, as in "12:00x", is refused here, along with numbers that have the right
    // digits but name no time of day.
    if (at != text.size() || h > 23 || m > 59 || s > 59) return false;
    // 12:00 gives 12 * 3600 * 100 = 4320000, the default of startCentiseconds. The largest result,
    // for 23:59:59.99, is 8639999 and fits an int.
    centiseconds = ((h * 60 + m) * 60 + s) * 100 + cc;
    return true;
}

// Works in three stages: CLI11 splits the arguments, the table's entries turn the options found
// into an Options, and the checks at the end refuse combinations. Those checks depend on their
// order, since some return early and some set fields that later ones read.
Options parseOptions(const std::vector<std::string>& args) {
    CLI::App app;
    // Called without a name, this removes CLI11's built-in help flag. The table's own "-h,--help"
    // would clash with it.
    app.set_help_flag();
    // Arguments CLI11 does not know are collected instead of refused, because one of them may be a
    // recording to watch. They are sorted out below.
    app.allow_extras();
    // Must come before the options are added, as they copy these defaults when they are created.
    // An option given twice then takes its last value: "--scale 2 --scale 3" means 3.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::vector<CLI::Option*> registered;
    for (const OptionSpec& spec : optionTable()) {
        CLI::Option* option = spec.valueName ? app.add_option(spec.names) : app.add_flag(spec.names);
        // Without this CLI11 would accept "--mute=false" and still count the flag as given.
        if (!spec.valueName) option->disable_flag_override();
        // Filled in table order, so registered[i] and optionTable()[i] are the same option; the
        // loop that applies them relies on it.
        registered.push_back(option);
    }
    // This overload of parse() takes its arguments from the back of the vector, so they have to be
    // handed over in reverse.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        refuseParse(error);
    }
    std::vector<std::string> rest = app.remaining();
    // After "--" a name is a file's, whatever it starts with.
    const bool afterSeparator = !rest.empty() && rest.front() == "--";
    // Done after the look at the front, since the separators are gone from here on and must not
    // count as leftover arguments.
    std::erase(rest, "--");
    // One recording named alone, as the desktop opens one: watched at once.
    std::string watched;
    // "tumbrill game.tumbrill-rec" is watched, and so is "tumbrill -- -odd-name". A leading dash
    // without the separator is left for the error below, as is a second file name.
    if (rest.size() == 1 && !rest.front().empty() && (afterSeparator || rest.front()[0] != '-')) {
        watched = rest.front();
        rest.clear();
    }
    if (!rest.empty()) {
        const std::string& first = rest.front();
        // A lone "-" is too short to be an option and is called an unexpected argument.
        throw UsageError(
            fill(first.size() > 1 && first[0] == '-' ? N_("unknown option '{1}'") : N_("unexpected argument '{1}'"),
                 {printable(first)}));
    }

    Options o;
    std::vector<std::string> windowOnly, headlessOnly, given;
    // Goes through the table and not through the command line, so when two values are bad, the one
    // whose option stands first in the table is reported.
    for (size_t i = 0; i < registered.size(); ++i) {
        const OptionSpec& spec = optionTable()[i];
        // An option that was not given leaves its field at the default of Options.
        if (registered[i]->count() == 0) continue;
        std::string name = longName(spec);
        spec.apply(o, name, spec.valueName ? registered[i]->results().back() : std::string());
        // `given` is what the options that stand alone are checked against. --help and --version
        // stay out of it, as the function returns before those checks when one of them is set.
        if (spec.scope != Scope::About) given.push_back(name);
        if (spec.scope == Scope::Window) windowOnly.push_back(name);
        // --headless has the same scope as the options that need it, but must not be listed as
        // needing itself.
        if (spec.scope == Scope::Headless && name != "--headless") headlessOnly.push_back(name);
    }
    // A recording named alone becomes --demo with --demo-exit, plus `watch`. Adding "--demo" to
    // `given` lets --verify, --share-link and --submit refuse it like any other option, though the
    // message then says --demo.
    if (!watched.empty()) {
        if (!o.demoPath.empty()) throw UsageError(_("a recording to watch does not go with --demo"));
        o.demoPath = watched;
        o.demoExit = o.watch = true;
        given.push_back("--demo");
    }
    // Help and version win over the combination checks, but not over unknown options or bad
    // values, which have thrown by now: "--help --scale 99" is an error.
    if (o.help || o.version) return o;
    // Returns before the checks on headless runs and demos, which have nothing to say about a
    // recording that is only verified.
    if (!o.verifyPath.empty()) {
        for (const std::string& name : given) {
            if (name != "--verify") throw UsageError(fill("{1} does not go with {2}", {name, "--verify"}));
        }
        return o;
    }
    // Either option of the pair leads here, so a lone --site is reported as needing --share-link
    // and is not silently ignored.
    if (!o.shareLinkPath.empty() || !o.site.empty()) {
        if (o.shareLinkPath.empty()) throw UsageError(fill("{1} needs {2}", {"--site", "--share-link"}));
        if (o.site.empty()) throw UsageError(fill("{1} needs {2}", {"--share-link", "--site"}));
        for (const std::string& name : given) {
            if (name != "--share-link" && name != "--site")
                throw UsageError(fill("{1} does not go with {2}", {name, "--share-link"}));
        }
        return o;
    }
    if (!o.submitPath.empty() || !o.server.empty() || !o.playerName.empty()) {
        // Without --submit the message names --server when both of the others were given, else the
        // one that was.
        if (o.submitPath.empty())
            throw UsageError(fill("{1} needs {2}", {o.server.empty() ? "--name" : "--server", "--submit"}));
        if (o.server.empty()) throw UsageError(fill("{1} needs {2}", {"--submit", "--server"}));
        if (o.playerName.empty()) throw UsageError(fill("{1} needs {2}", {"--submit", "--name"}));
        for (const std::string& name : given) {
            if (name != "--submit" && name != "--server" && name != "--name")
                throw UsageError(fill("{1} does not go with {2}", {name, "--submit"}));
        }
        return o;
    }
    // Tests for an explicit --demo-exit without a recording; a watched recording has set demoPath
    // by now. It has to come before the next block, which sets demoExit itself.
    if (o.demoExit && o.demoPath.empty()) throw UsageError(fill("{1} needs {2}", {"--demo-exit", "--demo"}));
    // A video without a script needs games to show, and a run that ends. Setting demoExit gives it
    // that end, and also satisfies the check below that a headless run is finite.
    if (!o.videoPath.empty() && o.scriptPath.empty()) {
        if (o.demoPath.empty()) throw UsageError(fill("{1} needs {2} or {3}", {"--video", "--demo", "--script"}));
        o.demoExit = true;
    }
    // Options of either kind need no test here. With several misplaced ones, the message names the
    // first in table order.
    if (o.headless) {
        if (!windowOnly.empty())
            throw UsageError(
                fill("{1} has no effect with --headless (no window, no sound device)", {windowOnly.front()}));
        // A script, a time limit or the end of the demo each bring the run to an end, so one of
        // them is enough. maxMicros is negative when --max-seconds was not given; "--max-seconds
        // 0" would count as a limit.
        if (o.scriptPath.empty() && o.maxMicros < 0 && !o.demoExit)
            throw UsageError(_("--headless needs --script or --max-seconds, or the run would never end"));
    } else if (!headlessOnly.empty()) {
        throw UsageError(fill("{1} needs {2}", {headlessOnly.front(), "--headless"}));
    }
    return o;
}

}  // namespace tumbrill
