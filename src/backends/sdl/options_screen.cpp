// SPDX-License-Identifier: MIT
#include "backends/sdl/options_screen.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "platform/font.h"
#include "platform/utf8_to_cp437.h"

namespace tumbrill {
namespace {

// The items after the commands' keys, in the order shown.
enum Item : size_t {
    RESPONSIVE = OPTION_COMMANDS.size(),
    VOLUME,
    MUTE,
    SCALING,
    FULLSCREEN,
    FOCUS_PAUSE,
    LOOK,
    MARKED_PIECES,
    STEADY_CLEAR,
    DEFAULT_KEYS,
    SAVE,
    ITEMS
};

// The game's colours: its blue ground, white text, the menu's yellow.
constexpr uint8_t GROUND = 1;
constexpr uint8_t TEXT = 15;
constexpr uint8_t CHOSEN = 14;
constexpr uint8_t NOTE = 12;
constexpr int COLUMNS = SCREEN_WIDTH / 8;

// `text`, in the PC's character set, in the 8 x 8 font from the text cell
// (row, column), both from 0; what does not fit the row is left out.
void writeCells(VideoMemory& video, int row, int column, const std::string& text, uint8_t colour) {
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < COLUMNS; ++i) {
        const auto& glyph = FONT_8X8[static_cast<uint8_t>(text[i])];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                video.pixels[static_cast<size_t>((row * 8 + y) * SCREEN_WIDTH + (column + static_cast<int>(i)) * 8 +
                                                 x)] = (glyph[y] & (0x80 >> x)) ? colour : GROUND;
    }
}

// The same of UTF-8 text: a message in the player's language or a key's
// name ("Ö") shows its letters, not one glyph for each byte of them.
void write(VideoMemory& video, int row, int column, const std::string& utf8, uint8_t colour) {
    writeCells(video, row, column, utf8ToCp437(utf8), colour);
}

const char* onOff(bool on) { return on ? "on" : "off"; }

const std::array<const char*, OPTION_COMMANDS.size()> COMMAND_LABELS = {"Left", "Right", "Rotate",
                                                                        "Drop", "Pause", "Quit"};

}  // namespace

std::string rebind(Bindings& bindings, const OptionChoices& before, const OptionChoices& after) {
    std::vector<BindingEntry> table;
    for (size_t i = 0; i < OPTION_COMMANDS.size(); ++i)
        if (after.keys[i] != before.keys[i]) table.push_back({OPTION_COMMANDS[i], {after.keys[i]}, 0});
    Bindings tried = bindings;
    std::vector<BindingProblem> problems = tried.apply(Device::Keyboard, table);
    if (problems.empty()) {
        bindings = std::move(tried);
        return "";
    }
    const std::string& problem = problems.front().message;
    return problem.substr(0, problem.find(';')) + ": not bound";
}

OptionChoices withDefaultKeys(OptionChoices choices) {
    for (size_t i = 0; i < OPTION_COMMANDS.size(); ++i) choices.keys[i] = defaultKeyName(OPTION_COMMANDS[i]);
    return choices;
}

std::string OptionsScreen::lineOf(size_t item) const {
    auto pad = [](std::string label) {
        label.resize(18, ' ');
        return label;
    };
    if (item < RESPONSIVE) {
        return pad(std::string("Key for ") + COMMAND_LABELS[item]) +
               (binding_ && item == item_ ? "press a key" : choices_.keys[item]);
    }
    switch (item) {
        case RESPONSIVE: return pad("Responsive keys") + onOff(choices_.responsive);
        case VOLUME: return pad("Volume") + std::to_string(choices_.volume) + " %";
        case MUTE: return pad("Mute") + onOff(choices_.mute);
        case SCALING: return pad("Scaling") + (choices_.integerScaling ? "integer" : "fit");
        case FULLSCREEN: return pad("Fullscreen") + onOff(choices_.fullscreen);
        case FOCUS_PAUSE: return pad("Pause when away") + onOff(choices_.pauseOnFocusLoss);
        case LOOK: return pad("Look") + (choices_.crtLook ? "crt" : "sharp");
        case MARKED_PIECES: return pad("Marked pieces") + onOff(choices_.markedPieces);
        case STEADY_CLEAR: return pad("Steady line clear") + onOff(choices_.reduceFlashing);
        case DEFAULT_KEYS: return "Default keys";
        default: return "Save";
    }
}

OptionsOutcome OptionsScreen::press(OptionKey key, const std::string& name) {
    if (binding_) {
        binding_ = false;
        if (key == OptionKey::Escape) {
            message_.clear();
            return OptionsOutcome::Stay;
        }
        OptionChoices tried = choices_;
        tried.keys[item_] = name;
        Bindings bindings = bindings_;
        std::string problem = rebind(bindings, before_, tried);
        if (problem.empty()) {
            choices_ = tried;
            message_ = std::string(COMMAND_LABELS[item_]) + " is now " + name;
        } else {
            message_ = problem;
        }
        return OptionsOutcome::Stay;
    }
    int step = key == OptionKey::Left ? -1 : key == OptionKey::Right ? 1 : 0;
    switch (key) {
        case OptionKey::Escape: return OptionsOutcome::Leave;
        case OptionKey::Up: item_ = (item_ + ITEMS - 1) % ITEMS; return OptionsOutcome::Stay;
        case OptionKey::Down: item_ = (item_ + 1) % ITEMS; return OptionsOutcome::Stay;
        case OptionKey::Other: return OptionsOutcome::Stay;
        default: break;
    }
    message_.clear();
    if (item_ < RESPONSIVE) {
        if (key == OptionKey::Enter) {
            binding_ = true;
            message_ = "Esc keeps the key";
        }
        return OptionsOutcome::Stay;
    }
    switch (item_) {
        case RESPONSIVE: choices_.responsive = !choices_.responsive; break;
        case VOLUME: choices_.volume = std::clamp(choices_.volume + (step ? step : 1) * 10, 0, 100); break;
        case MUTE: choices_.mute = !choices_.mute; break;
        case SCALING: choices_.integerScaling = !choices_.integerScaling; break;
        case FULLSCREEN: choices_.fullscreen = !choices_.fullscreen; break;
        case FOCUS_PAUSE: choices_.pauseOnFocusLoss = !choices_.pauseOnFocusLoss; break;
        case LOOK: choices_.crtLook = !choices_.crtLook; break;
        case MARKED_PIECES: choices_.markedPieces = !choices_.markedPieces; break;
        case STEADY_CLEAR: choices_.reduceFlashing = !choices_.reduceFlashing; break;
        case DEFAULT_KEYS:
            if (key == OptionKey::Enter) {
                choices_ = withDefaultKeys(choices_);
                message_ = "Every command has its own key again";
            }
            break;
        default:
            if (key == OptionKey::Enter) return OptionsOutcome::Save;
            break;
    }
    return OptionsOutcome::Stay;
}

void OptionsScreen::draw(VideoMemory& video) const {
    std::fill(video.pixels.begin(), video.pixels.end(), GROUND);
    write(video, 0, 16, "OPTIONS", CHOSEN);
    for (size_t item = 0; item < ITEMS; ++item) {
        int row = 2 + static_cast<int>(item) + (item >= RESPONSIVE);
        bool chosen = item == item_;
        write(video, row, 3, (chosen ? "> " : "  ") + lineOf(item), chosen ? CHOSEN : TEXT);
    }
    // The message in lines of up to 36 characters, broken at spaces.
    std::string rest = utf8ToCp437(message_);
    for (int row = 20; row <= 21 && !rest.empty(); ++row) {
        size_t cut = rest.size() <= 36 ? rest.size() : rest.rfind(' ', 36);
        if (cut == std::string::npos || cut == 0) cut = std::min<size_t>(36, rest.size());
        writeCells(video, row, 2, rest.substr(0, cut), NOTE);
        rest = rest.substr(std::min(rest.size(), cut + 1));
    }
    write(video, 22, 2, "Up, Down: choose   Enter, Left, Right:", TEXT);
    write(video, 23, 2, "change   Esc: leave without saving", TEXT);
}

}  // namespace tumbrill
