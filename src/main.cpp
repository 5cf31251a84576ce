// SPDX-License-Identifier: MIT
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/language.h"
#include "cli/run.h"

// Chooses the language from the binary's own path, skipped where /proc cannot tell it, then
// returns what runTumbrill makes of the arguments after the program's name.
int main(int argc, char** argv) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) tumbrill::chooseLanguage(tumbrill::localeFolderOf(self.string(), TUMBRILL_LOCALE_DIR));
    return tumbrill::runTumbrill(std::vector<std::string>(argv + 1, argv + argc));
}
