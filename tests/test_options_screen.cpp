// SPDX-License-Identifier: MIT
// The window's options screen (F1): keys bound by pressing them, a key that
// another command has refused with both named, the defaults restored; and
// what it saves written into the settings file with the file's comments
// kept, so that the next start plays with the key bound.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/options_screen.h"
#include "cli/option_changes.h"
#include "cli/settings.h"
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
