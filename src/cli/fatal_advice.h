// SPDX-License-Identifier: MIT
// What a player can do about a fatal error of the score file, for the
// message box of a window session.
#pragma once

#include <string>

namespace tumbrill {

// The advice for the fatal error `message`, in the player's language; none
// for an error the game has no advice for.
std::string fatalAdvice(const std::string& message);

}  // namespace tumbrill
