// SPDX-License-Identifier: MIT
// The program's own messages in the player's language, through gettext:
// _("...") marks a message and gives it in the language chosen at start-up
// (cli/language.h), or as written when there is no translation. The game's
// own words on its screens are never passed through it.
#pragma once

#include <libintl.h>

#include <string>
#include <vector>

namespace tumbrill {

inline constexpr const char* TEXT_DOMAIN = "tumbrill";

inline const char* _(const char* english) { return dgettext(TEXT_DOMAIN, english); }

// Marks a message that is translated later, where it is shown.
constexpr const char* N_(const char* english) { return english; }

// A translated message with its parts put in: "{1}", "{2}", ... stand for
// the first, second, ... of `parts`, so that a language can put them in its
// own order ("{1} needs {2}").
std::string fill(const char* english, const std::vector<std::string>& parts);
// The same with `pattern` as it stands, untranslated.
std::string put(const std::string& pattern, const std::vector<std::string>& parts);

}  // namespace tumbrill
