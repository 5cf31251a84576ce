// SPDX-License-Identifier: MIT
#include "support/trace_reader.h"

#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/host.h"

namespace tumbrill::test {

// Turns the trace lines a game writes into events whose number fields a test looks up by key. A
// capture lends the game its temporary file, and events() reads that back whole through
// parseTrace.
long long TraceEvent::operator[](const std::string& key) const {
    auto it = numbers.find(key);
    if (it == numbers.end()) throw std::out_of_range("no field " + key + " in a " + event + " event");
    return it->second;
}

std::vector<TraceEvent> parseTrace(const std::string& text) {
    // Values are integers, strings without escaped quotes, or flat lists; of 1.5 only the 1 would
    // be taken.
    static const std::regex field(R"re("(\w+)": (-?\d+|"[^"]*"|\[[^\]]*\]))re");
    std::vector<TraceEvent> events;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        TraceEvent e;
        for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it) {
            std::string key = (*it)[1], value = (*it)[2];
            // Any string field other than "event" lands in name, the last one winning.
            if (value[0] == '"') {
                (key == "event" ? e.event : e.name) = value.substr(1, value.size() - 2);
            } else if (value[0] == '[') {
                std::istringstream list(value.substr(1, value.size() - 2));
                // "[3, 4]" gives 3 and 4, as stoi skips the blank; "[]" adds nothing.
                for (std::string n; std::getline(list, n, ',');) e.rows.push_back(std::stoi(n));
            } else {
                e.numbers[key] = std::stoll(value);
            }
        }
        events.push_back(e);
    }
    return events;
}

TraceCapture::TraceCapture(Game& game)
    : game_(game), file_(std::tmpfile(), "a temporary file", TRACE_FILE, game.host.outputs) {
    game_.trace = &file_;
}

// Runs before file_ is destroyed, so the game never holds a dangling pointer, but the game must
// outlive the capture.
TraceCapture::~TraceCapture() { game_.trace = nullptr; }

std::vector<TraceEvent> TraceCapture::events() {
    std::FILE* file = file_.file();
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    // Back at the end, later trace lines append, and another call returns all events again.
    std::fseek(file, 0, SEEK_END);
    return parseTrace(text);
}

}  // namespace tumbrill::test
