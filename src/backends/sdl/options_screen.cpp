// SPDX-License-Identifier: MIT
#include "backends/sdl/options_screen.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "platform/font.h"
#include "platform/translate.h"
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

// The screen's words are in the player's language, in the PC's character
// set. A label has the 17 columns before its value (from the 23rd on), a
// value the 17 after it, to the screen's edge.
constexpr size_t LABEL_COLUMNS = 18;

// A word in the player's language, with its own letters ("für"), not one
// glyph for each byte of them.
std::string cp437(const char* english) { return utf8ToCp437(_(english)); }

// TRANSLATORS: the options screen's words: a label and its value at most 17
// characters each.
const char* onOff(bool on) { return on ? N_("on") : N_("off"); }

// The commands as the messages name them ("Left is now Q").
const std::array<const char*, OPTION_COMMANDS.size()> COMMAND_LABELS = {N_("Left"), N_("Right"), N_("Rotate"),
                                                                        N_("Drop"), N_("Pause"), N_("Quit")};
// TRANSLATORS: the options screen's labels, at most 17 characters each.
const std::array<const char*, OPTION_COMMANDS.size()> KEY_LABELS = {N_("Key for Left"),   N_("Key for Right"),
                                                                    N_("Key for Rotate"), N_("Key for Drop"),
                                                                    N_("Key for Pause"),  N_("Key for Quit")};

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
    return fill("{1}: not bound", {problem.substr(0, problem.find(';'))});
}

OptionChoices withDefaultKeys(OptionChoices choices) {
    for (size_t i = 0; i < OPTION_COMMANDS.size(); ++i) choices.keys[i] = defaultKeyName(OPTION_COMMANDS[i]);
    return choices;
}

std::string OptionsScreen::lineOf(size_t item) const {
    auto labelled = [](const char* label, const std::string& value) {
        std::string line = cp437(label);
        line.resize(LABEL_COLUMNS, ' ');
        return line + value;
    };
    if (item < RESPONSIVE) {
        return labelled(KEY_LABELS[item],
                        binding_ && item == item_ ? cp437(N_("press a key")) : utf8ToCp437(choices_.keys[item]));
    }
    switch (item) {
        case RESPONSIVE: return labelled(N_("Responsive keys"), cp437(onOff(choices_.responsive)));
        case VOLUME: return labelled(N_("Volume"), std::to_string(choices_.volume) + " %");
        case MUTE: return labelled(N_("Mute"), cp437(onOff(choices_.mute)));
        case SCALING: return labelled(N_("Scaling"), cp437(choices_.integerScaling ? N_("integer") : N_("fit")));
        case FULLSCREEN: return labelled(N_("Fullscreen"), cp437(onOff(choices_.fullscreen)));
        case FOCUS_PAUSE: return labelled(N_("Pause when away"), cp437(onOff(choices_.pauseOnFocusLoss)));
        case LOOK: return labelled(N_("Look"), cp437(choices_.crtLook ? N_("crt") : N_("sharp")));
        case MARKED_PIECES: return labelled(N_("Marked pieces"), cp437(onOff(choices_.markedPieces)));
        case STEADY_CLEAR: return labelled(N_("Steady line clear"), cp437(onOff(choices_.reduceFlashing)));
        case DEFAULT_KEYS: return cp437(N_("Default keys"));
        default: return cp437(N_("Save"));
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
            message_ = fill("{1} is now {2}", {_(COMMAND_LABELS[item_]), name});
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
            message_ = _("Esc keeps the key");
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
                message_ = _("Every command has its own key again");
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
    const std::string title = cp437(N_("OPTIONS"));
    writeCells(video, 0, (COLUMNS - static_cast<int>(title.size())) / 2, title, CHOSEN);
    for (size_t item = 0; item < ITEMS; ++item) {
        int row = 2 + static_cast<int>(item) + (item >= RESPONSIVE);
        bool chosen = item == item_;
        writeCells(video, row, 3, (chosen ? "> " : "  ") + lineOf(item), chosen ? CHOSEN : TEXT);
    }
    // The message in lines of up to 36 characters, broken at spaces.
    std::string rest = utf8ToCp437(message_);
    for (int row = 20; row <= 21 && !rest.empty(); ++row) {
        size_t cut = rest.size() <= 36 ? rest.size() : rest.rfind(' ', 36);
        if (cut == std::string::npos || cut == 0) cut = std::min<size_t>(36, rest.size());
        writeCells(video, row, 2, rest.substr(0, cut), NOTE);
        rest = rest.substr(std::min(rest.size(), cut + 1));
    }
    // TRANSLATORS: the options screen's help, two lines of at most 38
    // characters each.
    writeCells(video, 22, 2, cp437(N_("Up, Down: choose   Enter, Left, Right:")), TEXT);
    writeCells(video, 23, 2, cp437(N_("change   Esc: leave without saving")), TEXT);
}

}  // namespace tumbrill
