// SPDX-License-Identifier: MIT
// The player's own folders, as the freedesktop.org base directories name
// them. Each returns an empty string when there is no home folder to go by.
#pragma once

#include <string>

namespace tumbrill {

// $HOME, or the home folder of the password database when HOME is unset.
std::string homeFolder();
// $XDG_CONFIG_HOME, else ~/.config. A relative path in the variable counts as unset.
std::string configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string dataHome();
// XDG_PICTURES_DIR from the environment or from xdg-user-dirs'
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Pictures.
std::string picturesFolder();

}  // namespace tumbrill
