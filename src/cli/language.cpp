// SPDX-License-Identifier: MIT
#include "cli/language.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "platform/translate.h"

namespace tumbrill {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The C library's catalogue of its messages.
constexpr const char* LIBC_DOMAIN = "libc";

bool isPlainC(const std::string& locale) { return locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0; }

}  // namespace

void chooseLanguage(const std::string& localeFolder) {
    std::string named = variable("LC_ALL");
    if (named.empty()) named = variable("LC_MESSAGES");
    if (named.empty()) named = variable("LANG");
    const std::string languages = variable("LANGUAGE");
    const char* chosen = std::setlocale(LC_MESSAGES, "");
    const bool plain = !chosen || isPlainC(chosen);
    // gettext reads LANGUAGE only under a locale other than C. A language
    // asked for by LANGUAGE alone, or by a locale the system lacks, is
    // spoken under C.UTF-8, whose messages are those of C.
    if (plain && (named.empty() ? !languages.empty() : !isPlainC(named))) {
        if (std::setlocale(LC_MESSAGES, "C.UTF-8") && languages.empty())
            setenv("LANGUAGE", named.substr(0, named.find_first_of(".@")).c_str(), 1);
    } else if (!chosen) {
        std::setlocale(LC_MESSAGES, "C");
    }
    bindtextdomain(TEXT_DOMAIN, localeFolder.c_str());
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
    // The system's reasons (strerror) inside the program's messages come
    // from the C library's own catalogue, where the system has it: in UTF-8
    // too, not in the C locale's ASCII, which turns every letter it lacks
    // into '?'.
    bind_textdomain_codeset(LIBC_DOMAIN, "UTF-8");
}

std::string localeFolderOf(const std::string& programFile, const std::string& installed) {
    const std::filesystem::path folder = std::filesystem::path(programFile).parent_path();
    std::error_code error;
    if (std::filesystem::is_directory(folder / "locale", error)) return (folder / "locale").string();
    return (folder / installed).lexically_normal().string();
}

}  // namespace tumbrill
