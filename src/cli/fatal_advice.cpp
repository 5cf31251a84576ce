// SPDX-License-Identifier: MIT
#include "cli/fatal_advice.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/translate.h"

namespace tumbrill {

std::string fatalAdvice(const std::string& message) {
    // The game's own words stay as they are in every language; the
    // system's come in the C library's, in the player's language.
    const std::pair<std::string, const char*> advice[] = {
        {"Bad file mode",
         N_("The file is damaged. Move it away (or rename it) to start with an empty table; the game then makes a "
            "new one, and the old file stays for a look.")},
        {"Disk full", N_("Make room on the disk, or make the folder writable, and leave the game again.")},
        {"File not found", N_("Make sure the folder exists and can be read.")},
        {std::strerror(EACCES), N_("Make the file readable and writable for you, or name another with --score-file.")},
    };
    for (const auto& [what, todo] : advice)
        if (message.find(what) != std::string::npos) return _(todo);
    return {};
}

}  // namespace tumbrill
