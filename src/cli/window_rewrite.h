// SPDX-License-Identifier: MIT
// The window the player left, written into the text of a settings file in
// place: only the values of window.fullscreen, width and height change, and
// everything else the player wrote there (comments too) stays as it is.
#pragma once

#include <toml++/toml.h>
#include <string>

#include "cli/settings.h"

namespace tumbrill {

// The text with window.fullscreen, width and height set: values that are
// there are replaced where they stand, missing ones go at the top of the
// [window] table (made at the end when there is none). `root` is the text
// parsed.
std::string withRemembered(const std::string& text, const toml::table& root, const RememberedWindow& window);

// Whether `after` is `before` with the remembered window and nothing else changed.
bool onlyWindowChanged(toml::table before, toml::table after, const RememberedWindow& window);

}  // namespace tumbrill
