// SPDX-License-Identifier: MIT
// Scripts for headless runs: one timed action a line.
//
//   at 1.0 down Down        key goes down
//   at 1.4 up Down          key released
//   at 2.0 tap Enter        down, and up 0.05 s later
//   at 3.0 type "ANNA"      each character tapped 0.05 s apart
//   at 3.5 port 224         a raw byte on the keyboard port
//   at 5.0 screenshot a.png the screen as shown
//   at 5.0 state a.json     the game's state
//   at 9.0 close            the window's close button
//
// `#` starts a comment. Times are virtual seconds since the program started.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/input_file.h"

namespace tumbrill {

// Small, since a long script holds millions: a text is shared, not copied
// into every event, and a typed text is one event however long it is (its
// keys are tapped TAP_MICROS apart as they come due, see typedKeys).
struct ScriptEvent {
    enum class Kind : uint8_t { KeyDown, KeyUp, Type, Port, Screenshot, State, Close };
    int64_t micros = 0;                       // virtual time
    std::shared_ptr<const std::string> text;  // Screenshot, State: the file name; Type: the characters
    uint32_t line = 0;                        // the script's line: events of one time fire in line order
    uint16_t hidUsage = 0;                    // KeyDown: which key
    Kind kind = Kind::Close;
    uint8_t makeCode = 0;  // KeyDown, KeyUp; the byte for Port
};

// How long a tap holds its key down, and how far apart typed keys are.
constexpr int64_t TAP_MICROS = 50000;

struct ScriptError : BadInput {
    using BadInput::BadInput;
};

// The events of a script in the order they fire. Throws ScriptError naming
// the source and line of the first malformed line.
std::vector<ScriptEvent> parseScript(std::string_view text, const std::string& sourceName);
std::vector<ScriptEvent> loadScript(const std::string& path);

// A headless run of a script without `close` (and without --max-seconds)
// ends this long after the script's last action, with status 4, instead of
// running on for ever: time enough to see what the last actions did.
constexpr int SCRIPT_END_SECONDS = 60;
// That end in virtual microseconds, or -1 for a script that closes itself.
int64_t scriptEndMicros(const std::vector<ScriptEvent>& script);

// Seconds as a decimal number ("1", "2.05") to microseconds; false when the
// text is not one.
bool parseSeconds(std::string_view text, int64_t& micros);

}  // namespace tumbrill
