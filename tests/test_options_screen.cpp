// SPDX-License-Identifier: MIT
// The window's options screen (F1): keys bound by pressing them, a key that
// another command has refused with both named, the defaults restored; and
// what it saves written into the settings file with the file's comments
// kept, so that the next start plays with the key bound.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/options_screen.h"
#include "cli/language.h"
#include "cli/option_changes.h"
#include "cli/settings.h"
#include "platform/translate.h"
#include "platform/utf8_to_cp437.h"
#include "support/screen_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

OptionChoices defaults() { return withDefaultKeys({}); }

// What is wrong with the keys `choices` bind over the game's own ("" when nothing).
std::string keysConflict(const OptionChoices& choices) {
    Bindings bindings;
    return rebind(bindings, defaults(), choices);
}

// The screen after `keys`, each an OptionKey or, for OptionKey::Other, the
// SDL name given.
struct Step {
    OptionKey key;
    std::string name;
};
OptionsOutcome walk(OptionsScreen& screen, const std::vector<Step>& steps) {
    OptionsOutcome last = OptionsOutcome::Stay;
    for (const Step& step : steps) last = screen.press(step.key, step.name);
    return last;
}
const Step DOWN{OptionKey::Down, "Down"}, UP{OptionKey::Up, "Up"}, ENTER{OptionKey::Enter, "Return"},
    ESCAPE{OptionKey::Escape, "Escape"}, RIGHT{OptionKey::Right, "Right"};
Step key(const char* name) { return {OptionKey::Other, name}; }

TEST(OptionsScreen, AKeyPressedBindsItsCommandAndAKeyTakenIsRefusedByName) {
    OptionsScreen screen(defaults());
    // Left (the first item): Enter, then the key.
    EXPECT_EQ(walk(screen, {ENTER, key("A")}), OptionsOutcome::Stay);
    EXPECT_EQ(screen.choices().keys[0], "A");
    // Drop (the fourth) to P, Pause's key: refused, both named, Drop keeps Down.
    walk(screen, {DOWN, DOWN, DOWN, ENTER, key("P")});
    EXPECT_EQ(screen.choices().keys[3], "Down");
    VideoMemory shown{};
    screen.draw(shown);
    // The refusal under the items, in lines of 36 characters at the most,
    // broken at a space.
    constexpr uint8_t GROUND = 1;
    EXPECT_EQ(test::textAt(shown, 20, 2, 37, GROUND), "'P' is bound to both drop and pause: ");
    EXPECT_EQ(test::textAt(shown, 21, 2, 10, GROUND), "not bound ");
    EXPECT_EQ(keysConflict(screen.choices()), "");
    OptionChoices clash = screen.choices();
    clash.keys[3] = "P";
    EXPECT_EQ(keysConflict(clash), "'P' is bound to both drop and pause: not bound");
    // Escape while a command waits for its key keeps the key.
    walk(screen, {ENTER, ESCAPE});
    EXPECT_EQ(screen.choices().keys[3], "Down");
    // Rotate may take A once Left has given it up.
    walk(screen, {UP, ENTER, key("A")});
    EXPECT_EQ(screen.choices().keys[2], "Up") << "A is Left's";
    walk(screen, {UP, UP, ENTER, key("Left")});
    EXPECT_EQ(screen.choices().keys[0], "Left");
    walk(screen, {DOWN, DOWN, ENTER, key("A")});
    EXPECT_EQ(screen.choices().keys[2], "A");
}

// The screen draws in the PC's character set: a message in the player's
// language ("non sauvegardé", "Keine Berechtigung für …") and a key that SDL
// names with a letter beyond ASCII show their letters, one cell each, and a
// long line breaks at the 36th cell, not the 36th byte.
TEST(OptionsScreen, MessagesAndKeyNamesBeyondAsciiShowTheirLetters) {
    constexpr uint8_t GROUND = 1;
    struct Case {
        std::vector<Step> steps;
        std::string told;  // "" when nothing is told
        std::string line20, line21;
    };
    const std::vector<Case> cases = {
        {{}, "non sauvegardé : hiscore.hi", "non sauvegard\x82 : hiscore.hi", ""},
        {{},
         "nicht gespeichert: tumbrill.toml: Zugriff für Äpfel verweigert",
         "nicht gespeichert: tumbrill.toml:",
         "Zugriff f\x81r \x8Epfel verweigert"},
        {{ENTER, key("Ö")}, "", "Left is now \x99", ""},
    };
    for (const Case& c : cases) {
        OptionsScreen screen(defaults());
        walk(screen, c.steps);
        if (!c.told.empty()) screen.tell(c.told);
        VideoMemory shown{};
        screen.draw(shown);
        EXPECT_EQ(test::textAt(shown, 20, 2, 36, GROUND), c.line20 + std::string(36 - c.line20.size(), ' ')) << c.told;
        EXPECT_EQ(test::textAt(shown, 21, 2, 36, GROUND), c.line21 + std::string(36 - c.line21.size(), ' ')) << c.told;
    }
    // The key's line shows the letter too.
    OptionsScreen bound(defaults());
    walk(bound, {ENTER, key("Ö")});
    VideoMemory shown{};
    bound.draw(shown);
    EXPECT_EQ(test::textAt(shown, 2, 5, 24, GROUND), "Key for Left      \x99     ");
}

// Each language's screen keeps its words in their boxes: a label in the 17
// columns before its value, a value in the 17 after it, an item without a
// value in its row, the title in its row, the help in its two lines of 38,
// a message of the screen's own in its two lines of 36; and every letter is
// one the font has. English is as it has always been.
TEST(OptionsScreen, EachLanguagesWordsStayInTheirBoxes) {
    constexpr uint8_t GROUND = 1;
    struct Row {
        int row;
        const char* label;
        std::vector<const char*> values;
        size_t columns = 17;  // the label's
    };
    const std::vector<Row> rows = {
        {2, "Key for Left", {"press a key"}},
        {3, "Key for Right", {}},
        {4, "Key for Rotate", {}},
        {5, "Key for Drop", {}},
        {6, "Key for Pause", {}},
        {7, "Key for Quit", {}},
        {9, "Responsive keys", {"on", "off"}},
        {10, "Volume", {}},
        {11, "Mute", {"on", "off"}},
        {12, "Scaling", {"integer", "fit"}},
        {13, "Fullscreen", {"on", "off"}},
        {14, "Pause when away", {"on", "off"}},
        {15, "Look", {"crt", "sharp"}},
        {16, "Marked pieces", {"on", "off"}},
        {17, "Steady line clear", {"on", "off"}},
        {18, "Default keys", {}, 35},
        {19, "Save", {}, 35},
    };
    const char* const help[] = {"Up, Down: choose   Enter, Left, Right:", "change   Esc: leave without saving"};
    const char* const messages[] = {"Esc keeps the key", "Every command has its own key again"};
    // The word in the font's letters, padded to `columns`; "" where it does
    // not fit them or the font lacks one of its letters.
    auto inBox = [](const char* english, size_t columns) {
        const std::string utf8 = _(english);
        const std::string shown = utf8ToCp437(utf8);
        const auto letters = std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; });
        if (shown.size() > columns || static_cast<size_t>(letters) != shown.size()) return std::string();
        return shown + std::string(columns - shown.size(), ' ');
    };
    const std::string locale = (std::filesystem::path(TUMBRILL_BINARY).parent_path() / "locale").string();
    for (const char* language : {"C", "de", "fr", "es"}) {
        setenv("LANGUAGE", language, 1);
        chooseLanguage(locale);
        const bool english = std::string(language) == "C";
        // Enter on the first key: it waits for its key, and says how to keep it.
        OptionsScreen screen(defaults());
        walk(screen, {ENTER});
        VideoMemory shown{};
        screen.draw(shown);
        for (const Row& r : rows) {
            const std::string label = inBox(r.label, r.columns);
            EXPECT_NE(label, "") << language << ": " << r.label << " leaves its box: " << _(r.label);
            EXPECT_EQ(test::textAt(shown, r.row, 5, static_cast<int>(r.columns), GROUND), label) << language;
            for (const char* value : r.values)
                EXPECT_NE(inBox(value, 17), "") << language << ": " << value << " leaves its box: " << _(value);
        }
        EXPECT_EQ(test::textAt(shown, 2, 23, 17, GROUND), inBox("press a key", 17)) << language;
        const std::string title = utf8ToCp437(_("OPTIONS"));
        EXPECT_EQ(
            test::textAt(shown, 0, static_cast<int>((40 - title.size()) / 2), static_cast<int>(title.size()), GROUND),
            title)
            << language;
        for (int line = 0; line < 2; ++line) {
            EXPECT_NE(inBox(help[line], 38), "") << language << ": the help leaves its box: " << _(help[line]);
            EXPECT_EQ(test::textAt(shown, 22 + line, 2, 38, GROUND), inBox(help[line], 38)) << language;
        }
        OptionsScreen told(defaults());
        walk(told, {UP, UP, ENTER});  // Default keys
        for (const auto& [screenTold, message] :
             std::vector<std::pair<const OptionsScreen*, const char*>>{{&screen, messages[0]}, {&told, messages[1]}}) {
            VideoMemory drawn{};
            screenTold->draw(drawn);
            std::string lines = test::textAt(drawn, 20, 2, 36, GROUND) + " " + test::textAt(drawn, 21, 2, 36, GROUND);
            lines.erase(lines.find_last_not_of(' ') + 1);
            const std::string whole = utf8ToCp437(_(message));
            std::string joined;  // the message with its two lines' padding taken out
            for (size_t i = 0; i < lines.size(); ++i)
                if (!(lines[i] == ' ' && (i + 1 == lines.size() || lines[i + 1] == ' '))) joined += lines[i];
            EXPECT_EQ(joined, whole) << language << ": the message leaves its lines: " << _(message);
        }
        if (english) EXPECT_EQ(test::textAt(shown, 2, 3, 37, GROUND), "> Key for Left      press a key      ");
        else EXPECT_NE(test::textAt(shown, 18, 5, 12, GROUND), "Default keys") << language << ": not translated";
    }
    unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
}

// The keys are checked against the bindings as they play, not the game's
// own alone: with Left bound to A and the Left arrow by the settings file,
// A and the arrow are Left's, and only the command whose key changed gets
// its one key. A refused change leaves the bindings as they were.
TEST(OptionsScreen, KeysAreCheckedAgainstTheBindingsThatPlay) {
    Bindings playing;
    ASSERT_TRUE(playing.apply(Device::Keyboard, {{"left", {"A", "Left"}, 1}}).empty());
    OptionChoices before = defaults();
    before.keys[0] = "A";
    auto commandsOf = [](const Bindings& bindings, SDL_Keycode key) {
        std::string names;
        for (const GameKey* command : bindings.forKey(key, Controls::Play)) names += std::string(command->name) + " ";
        return names;
    };
    struct Case {
        size_t command;
        const char* key;
        const char* problem;
        const char* leftArrowDoes;
        const char* aDoes;
    };
    for (const Case& c : std::vector<Case>{
             {1, "A", "'A' is bound to both left and right: not bound", "left ", "left "},
             {2, "Left", "'Left' is bound to both left and rotate: not bound", "left ", "left "},
             {0, "J", "", "", ""},
             {0, "Left", "", "left ", ""},
             {3, "J", "", "left ", "left "},
         }) {
        SCOPED_TRACE(std::string(OPTION_COMMANDS[c.command]) + " to " + c.key);
        OptionChoices after = before;
        after.keys[c.command] = c.key;
        Bindings bindings = playing;
        EXPECT_EQ(rebind(bindings, before, after), c.problem);
        EXPECT_EQ(commandsOf(bindings, SDLK_LEFT), c.leftArrowDoes);
        EXPECT_EQ(commandsOf(bindings, SDLK_a), c.aDoes);
        // The screen refuses the same key as it is pressed.
        OptionsScreen screen(before, playing);
        for (size_t i = 0; i < c.command; ++i) screen.press(OptionKey::Down, "Down");
        walk(screen, {ENTER, key(c.key)});
        EXPECT_EQ(screen.choices().keys[c.command], *c.problem ? before.keys[c.command] : c.key);
    }
}

TEST(OptionsScreen, TheVolumeGoesByTensWithinItsRangeAndEnterRaisesIt) {
    OptionsScreen screen(defaults());
    walk(screen, {DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN});  // Volume, the seventh item
    const OptionKey LEFT = OptionKey::Left;
    struct Case {
        Step step;
        int volume;
    };
    for (const Case& c : std::vector<Case>{
             {{LEFT, "Left"}, 90}, {{LEFT, "Left"}, 80}, {ENTER, 90}, {RIGHT, 100}, {RIGHT, 100}, {ENTER, 100}}) {
        screen.press(c.step.key, c.step.name);
        EXPECT_EQ(screen.choices().volume, c.volume) << c.step.name;
    }
    for (int i = 0; i < 11; ++i) screen.press(LEFT, "Left");
    EXPECT_EQ(screen.choices().volume, 0);
}

TEST(OptionsScreen, TheOtherChoicesAndTheDefaultKeys) {
    OptionsScreen screen(defaults());
    walk(screen, {ENTER, key("A")});
    // Down six times: Responsive; then Volume, Mute, Scaling, Fullscreen, Pause when away.
    walk(screen, {DOWN,
                  DOWN,
                  DOWN,
                  DOWN,
                  DOWN,
                  DOWN,
                  ENTER,
                  DOWN,
                  {OptionKey::Left, "Left"},
                  {OptionKey::Left, "Left"},
                  DOWN,
                  ENTER,
                  DOWN,
                  RIGHT,
                  DOWN,
                  DOWN,
                  ENTER,
                  DOWN,
                  ENTER,
                  DOWN,
                  ENTER,
                  DOWN,
                  RIGHT});
    const OptionChoices& c = screen.choices();
    EXPECT_TRUE(c.responsive);
    EXPECT_EQ(c.volume, 80);
    EXPECT_TRUE(c.mute);
    EXPECT_TRUE(c.integerScaling);
    EXPECT_FALSE(c.fullscreen);
    EXPECT_FALSE(c.pauseOnFocusLoss);
    EXPECT_TRUE(c.crtLook);
    EXPECT_TRUE(c.markedPieces);
    EXPECT_TRUE(c.reduceFlashing);
    // Default keys, then Save; Escape leaves.
    EXPECT_EQ(walk(screen, {DOWN, ENTER}), OptionsOutcome::Stay);
    EXPECT_EQ(screen.choices().keys, defaults().keys);
    EXPECT_EQ(walk(screen, {DOWN, ENTER}), OptionsOutcome::Save);
    EXPECT_EQ(walk(screen, {ESCAPE}), OptionsOutcome::Leave);
}

// Saved: only what changed is written, into the tables it belongs to,
// every comment and other line of the file kept; read again at the next
// start, A is Left in a game.
TEST(OptionsScreen, SavedChoicesKeepTheFilesCommentsAndBindTheKeyNextTime) {
    test::ScratchFolder folder;
    const std::string path = (folder / "tumbrill.toml").string();
    const std::string original =
        "# My settings, by hand.\n"
        "[window]\n"
        "scale = 2   # small, please\n"
        "\n"
        "[keys]\n"
        "# the arrows are far away\n"
        "drop = [\"S\"]\n";
    test::writeFile(path, original);
    OptionChoices before = defaults();
    before.keys[3] = "S";
    OptionChoices after = before;
    after.keys[0] = "A";
    after.volume = 70;
    after.markedPieces = true;
    after.crtLook = true;
    rememberSettings(path, optionChanges(before, after));
    const std::string text = test::readFile(path);
    EXPECT_EQ(text,
              "# My settings, by hand.\n"
              "[window]\n"
              "scale = 2   # small, please\n"
              "\n"
              "[keys]\n"
              "left = [\"A\"]\n"
              "# the arrows are far away\n"
              "drop = [\"S\"]\n"
              "\n"
              "[sound]\n"
              "volume = 70\n"
              "\n"
              "[display]\n"
              "look = \"crt\"\n"
              "pieces = \"marked\"\n");
    SettingsFile next = loadSettings(path);
    EXPECT_TRUE(next.problems.empty()) << next.problems.front();
    EXPECT_EQ(next.settings.sound.volume, 70);
    EXPECT_EQ(next.settings.display.markedPieces, true);
    EXPECT_EQ(next.settings.display.crtLook, true);
    std::vector<std::string> left;
    for (const GameKey* command : next.settings.bindings.forKey(SDLK_a, Controls::Play))
        left.emplace_back(command->name);
    EXPECT_EQ(left, std::vector<std::string>{"left"});
    // Nothing changed: nothing written.
    rememberSettings(path, optionChanges(after, after));
    EXPECT_EQ(test::readFile(path), text);
}

// Save writes into the settings file read at the start; one that could not
// be read then (damaged, a folder) is named and left as it was, and one
// missing is made.
TEST(OptionsScreen, SaveWritesTheFileReadAtTheStartAndLeavesADamagedOneAlone) {
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: a folder
        bool written;
    };
    const std::vector<Case> cases = {
        {"a file", "[sound]\nvolume = 50\n", true},
        {"missing", std::string(), true},
        {"damaged", "[sound\nvolume = 50\n", false},
        {"a folder", std::nullopt, false},
    };
    OptionChoices before = defaults();
    OptionChoices after = before;
    after.markedPieces = true;
    for (const Case& c : cases) {
        test::ScratchFolder folder;
        const std::string path = (folder / "tumbrill.toml").string();
        if (!c.text) std::filesystem::create_directory(path);
        else if (!c.text->empty()) test::writeFile(path, *c.text);
        const SettingsFile file = loadSettings(path);
        const std::string problem = saveChoices(file, before, after);
        if (c.written) {
            EXPECT_EQ(problem, "") << c.what;
            EXPECT_EQ(loadSettings(path).settings.display.markedPieces, true) << c.what;
        } else {
            EXPECT_EQ(problem, "not saved: " + path + " could not be read at the start, and is left as it was")
                << c.what;
            if (c.text) EXPECT_EQ(test::readFile(path), *c.text) << c.what;
            else EXPECT_TRUE(std::filesystem::is_directory(path)) << c.what;
        }
    }
}

}  // namespace
}  // namespace tumbrill
