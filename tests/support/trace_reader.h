// SPDX-License-Identifier: MIT
// Reading back the event trace that a test had the game write.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/game.h"

namespace tumbrill::test {

// One trace line: its event name and its number fields.
struct TraceEvent {
    std::string event;
    std::string name;  // the "name" field, for cues and screens
    std::map<std::string, long long> numbers;
    std::vector<int> rows;  // of a line clear
    long long operator[](const std::string& key) const;
};

// Points the game's trace at a temporary file until the object goes.
class TraceCapture {
public:
    explicit TraceCapture(Game& game);
    ~TraceCapture();
    std::vector<TraceEvent> events();

private:
    Game& game_;
    LineFile file_;
};

std::vector<TraceEvent> parseTrace(const std::string& text);

}  // namespace tumbrill::test
