// SPDX-License-Identifier: MIT
// Chooses the language of the program's own messages at start-up.
#pragma once

#include <string>

namespace tumbrill {

// Sets the messages' language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG,
// as gettext reads them, with the catalogues in `localeFolder`
// (LANG/LC_MESSAGES/tumbrill.mo). Numbers, character classes and the rest
// stay the C locale's, so that files and traces are written the same in
// every language. A language the system has no locale installed for is
// still spoken when the program has its catalogue; one it has none of, or
// C, is English, without a word of warning.
void chooseLanguage(const std::string& localeFolder);

// The catalogues' folder of the program at `programFile`: the build's own
// (`locale` beside it) or the installed one, `installed` relative to it.
std::string localeFolderOf(const std::string& programFile, const std::string& installed);

}  // namespace tumbrill
