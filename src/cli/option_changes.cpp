// SPDX-License-Identifier: MIT
#include "cli/option_changes.h"

#include <string>

#include "files/careful_file.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// A TOML basic string of `text`.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string flag(bool on) { return on ? "true" : "false"; }

}  // namespace

// Compares the two states field by field in a fixed order, so equal states give an empty list.
// Each value is already TOML text: words and key names carry their quotes, numbers and true/false
// stand bare.
std::vector<SettingChange> optionChanges(const OptionChoices& before, const OptionChoices& after) {
    std::vector<SettingChange> changes;
    // The index ties a key to its command, so keys[i] must belong to OPTION_COMMANDS[i]. The new
    // value is a whole array holding one name, such as ["A"].
    for (size_t i = 0; i < OPTION_COMMANDS.size(); ++i)
        if (before.keys[i] != after.keys[i])
            changes.push_back({"keys", OPTION_COMMANDS[i], "[" + quoted(after.keys[i]) + "]"});
    if (before.responsive != after.responsive) changes.push_back({"controls", "responsive", flag(after.responsive)});
    if (before.volume != after.volume) changes.push_back({"sound", "volume", std::to_string(after.volume)});
    if (before.mute != after.mute) changes.push_back({"sound", "mute", flag(after.mute)});
    if (before.integerScaling != after.integerScaling)
        changes.push_back({"window", "fullscreen_scaling", after.integerScaling ? "\"integer\"" : "\"fit\""});
    if (before.fullscreen != after.fullscreen) changes.push_back({"window", "fullscreen", flag(after.fullscreen)});
    if (before.pauseOnFocusLoss != after.pauseOnFocusLoss)
        changes.push_back({"window", "pause_on_focus_loss", flag(after.pauseOnFocusLoss)});
    if (before.crtLook != after.crtLook)
        changes.push_back({"display", "look", after.crtLook ? "\"crt\"" : "\"sharp\""});
    if (before.markedPieces != after.markedPieces)
        changes.push_back({"display", "pieces", after.markedPieces ? "\"marked\"" : "\"colour\""});
    if (before.reduceFlashing != after.reduceFlashing)
        changes.push_back({"display", "reduce_flashing", flag(after.reduceFlashing)});
    return changes;
}

// Problems with the file come back as text for the screen instead of as an exception, so the game
// can go on after a failed save.
std::string saveChoices(const SettingsFile& file, const OptionChoices& before, const OptionChoices& after) {
    if (!file.editable)
        return fill("not saved: {1}", {fill("{1} could not be read at the start, and is left as it was", {file.path})});
    try {
        // A FileError thrown here is turned into the message below; other exceptions pass through
        // to the caller.
        rememberSettings(file.path, optionChanges(before, after));
        return "";
    } catch (const FileError& problem) {
        return fill("not saved: {1}", {problem.what()});
    }
}

}  // namespace tumbrill
