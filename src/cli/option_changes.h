// SPDX-License-Identifier: MIT
// What the window's options screen changed, as values of the settings file.
#pragma once

#include <string>
#include <vector>

#include "backends/sdl/options_screen.h"
#include "cli/settings.h"
#include "cli/settings_rewrite.h"

namespace tumbrill {

// The values that differ between `before` and `after`, each as the settings
// file names it ([keys] left = ["A"], [sound] volume = 80, ...).
std::vector<SettingChange> optionChanges(const OptionChoices& before, const OptionChoices& after);

// Writes what the options screen changed into the settings file read at
// start-up: "" once written, else what the screen tells ("not saved: ...").
// A file that could not be read at start-up is left as it was.
std::string saveChoices(const SettingsFile& file, const OptionChoices& before, const OptionChoices& after);

}  // namespace tumbrill
