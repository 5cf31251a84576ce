// SPDX-License-Identifier: MIT
// The script parser on any text. A malformed script is reported as a
// ScriptError that names the script and the line; nothing else may come out.
// A script that parses gives events in firing order, each from a line of
// the text, with keys the headless machine can press.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/script.h"
#include "platform/keys.h"

namespace {

using namespace tumbrill;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "script parser: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<ScriptEvent> events = parseScript(text, "fuzz.txt");
        require(std::is_sorted(events.begin(), events.end(),
                               [](const ScriptEvent& a, const ScriptEvent& b) { return a.micros < b.micros; }),
                "the events are not in firing order");
        for (const ScriptEvent& event : events) {
            require(event.micros >= 0, "an event before the start");
            if (event.kind == ScriptEvent::Kind::KeyDown)
                require(findKeyByHidUsage(event.hidUsage) != nullptr, "a key the machine cannot press");
            if (event.kind == ScriptEvent::Kind::Screenshot || event.kind == ScriptEvent::Kind::State)
                require(event.text && !event.text->empty(), "a file action without a file");
        }
    } catch (const ScriptError& error) {
        require(std::string_view(error.what()).starts_with("fuzz.txt:"), "an error that does not name the script");
    }
    return 0;
}
