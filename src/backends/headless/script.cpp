// SPDX-License-Identifier: MIT
#include "backends/headless/script.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/careful_file.h"
#include "files/input_file.h"
#include "files/printable.h"
#include "platform/keys.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// Turns the text of a script into a list of events ordered by time. parseScript cuts the text into
// lines and strips each comment, then hands the line to a Parser that knows the source and line
// number for its messages. The Parser takes words off the front of the line through a LineReader
// and appends what it finds to one shared list. The first malformed line throws ScriptError, so a
// caller gets the whole script or nothing. Sorting comes last, because one line can yield events
// at two times.
struct LineReader {
    std::string_view rest;

    void skipSpace() {
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    }
    bool atEnd() {
        skipSpace();
        return rest.empty();
    }
    // The result is a view into the line, empty at the line's end; the callers test for that to
    // report what is missing.
    std::string_view word() {
        skipSpace();
        size_t n = 0;
        while (n < rest.size() && !std::isspace(static_cast<unsigned char>(rest[n]))) ++n;
        std::string_view w = rest.substr(0, n);
        rest.remove_prefix(n);
        return w;
    }
};

// Cuts a trailing comment: `#` outside a quoted text.
std::string_view withoutComment(std::string_view line) {
    // Quotes simply toggle, as a quoted text has no escapes. An unclosed quote keeps the rest of
    // the line, `#` included, so that parseType can report the missing quote.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

class Parser {
public:
    Parser(std::string source, int line) : source_(std::move(source)), line_(line) {}

    // `message` names the script as {1}, the line as {2}, and its own
    // parts from {3} on.
    [[noreturn]] void fail(const char* message, std::vector<std::string> parts = {}) const {
        // The source and line go in front, so a caller's own parts start at {3}.
        parts.insert(parts.begin(), {source_, std::to_string(line_)});
        throw ScriptError(fill(message, parts));
    }

    void parse(std::string_view text, std::vector<ScriptEvent>& out) {
        LineReader reader{text};
        // A blank line, or one that held only a comment, gives no event and is no error.
        if (reader.atEnd()) return;
        if (reader.word() != "at") fail(N_("{1}:{2}: expected 'at TIME ACTION'"));
        std::string_view timeText = reader.word();
        int64_t micros = 0;
        if (timeText.empty()) fail(N_("{1}:{2}: missing time after 'at'"));
        if (!parseSeconds(timeText, micros))
            fail(N_("{1}:{2}: bad time '{3}' (seconds, such as 1.5)"), {printable(timeText)});
        std::string_view action = reader.word();
        if (action.empty()) fail(N_("{1}:{2}: missing action after the time"));

        ScriptEvent event;
        event.micros = micros;
        event.line = static_cast<uint32_t>(line_);
        if (action == "down" || action == "up" || action == "tap") {
            const KeyInfo& key = keyArgument(reader);
            event.makeCode = key.makeCode;
            event.hidUsage = static_cast<uint16_t>(key.hidUsage);
            if (action == "up") {
                event.kind = ScriptEvent::Kind::KeyUp;
                out.push_back(event);
            } else {
                event.kind = ScriptEvent::Kind::KeyDown;
                out.push_back(event);
                if (action == "tap") {
                    // The press is already copied into `out`, so the same event can be reused for
                    // the release: `at 2.0 tap Enter` gives a KeyDown at 2000000 and a KeyUp at
                    // 2050000. That release may fall after events of later lines, which
                    // parseScript's sort puts right.
                    event.kind = ScriptEvent::Kind::KeyUp;
                    event.micros += TAP_MICROS;
                    out.push_back(event);
                }
            }
        } else if (action == "type") {
            parseType(reader, event, out);
        } else if (action == "port") {
            std::string_view byteText = reader.word();
            int value = -1;
            std::istringstream in{std::string(byteText)};
            // Read as an int, since a stream would take a uint8_t as a single character. The eof
            // test refuses trailing text such as `12x`, and an empty word fails the extraction
            // itself.
            if (!(in >> value) || !in.eof() || value < 0 || value > 255)
                fail(N_("{1}:{2}: 'port' needs a byte value 0 to 255, not '{3}'"), {printable(byteText)});
            event.kind = ScriptEvent::Kind::Port;
            event.makeCode = static_cast<uint8_t>(value);
            out.push_back(event);
        } else if (action == "screenshot" || action == "state") {
            std::string_view path = reader.word();
            if (path.empty()) fail(N_("{1}:{2}: '{3}' needs a file name"), {std::string(action)});
            event.kind = action == "screenshot" ? ScriptEvent::Kind::Screenshot : ScriptEvent::Kind::State;
            event.text = std::make_shared<const std::string>(path);
            out.push_back(event);
        } else if (action == "close") {
            event.kind = ScriptEvent::Kind::Close;
            out.push_back(event);
        } else {
            fail(N_("{1}:{2}: unknown action '{3}' (down, up, tap, type, port, screenshot, state, close)"),
                 {printable(action)});
        }
        // The line's events are in `out` by now, but the throw discards the whole list with them.
        if (!reader.atEnd()) fail(N_("{1}:{2}: unexpected '{3}' after the action"), {printable(reader.rest)});
    }

private:
    const KeyInfo& keyArgument(LineReader& reader) {
        std::string_view name = reader.word();
        if (name.empty()) fail(N_("{1}:{2}: missing key name"));
        for (unsigned char c : name) {
            // Going through unsigned char makes bytes above 127 large instead of negative, so they
            // fail the upper bound.
            if (c < 33 || c > 126) fail(N_("{1}:{2}: a key name is printable text, not '{3}'"), {printable(name)});
        }
        const KeyInfo* key = findKeyByName(name);
        // A single character is tried as written, then as a capital, and last as a character that
        // some key types; the exact name wins.
        if (!key && name.size() == 1) {
            key = findKeyByName(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))));
            if (!key) key = findKeyForCharacter(static_cast<uint8_t>(name[0]));
        }
        if (!key) fail(N_("{1}:{2}: unknown key '{3}'"), {printable(name)});
        return *key;
    }

    // Takes the text from the raw rest of the line instead of word(), since it may contain spaces.
    // The event comes by value with its time and line already set.
    void parseType(LineReader& reader, ScriptEvent event, std::vector<ScriptEvent>& out) {
        reader.skipSpace();
        std::string_view rest = reader.rest;
        if (rest.size() < 2 || rest.front() != '"') fail(N_("{1}:{2}: 'type' needs a quoted text, such as \"ANNA\""));
        size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) fail(N_("{1}:{2}: the text after 'type' has no closing quote"));
        // For `"ANNA"` the closing quote is at 5, so the text is the 4 characters from 1.
        std::string_view text = rest.substr(1, close - 1);
        // The reader moves past the closing quote, so that parse can still complain about anything
        // after it.
        reader.rest = rest.substr(close + 1);
        // Checked here, while the line number is at hand for the message.
        for (unsigned char c : text) {
            if (!findKeyForCharacter(c))
                fail(N_("{1}:{2}: 'type' cannot type the character '{3}'"),
                     {printable(std::string(1, static_cast<char>(c)))});
        }
        // `type ""` is accepted and adds no event.
        if (text.empty()) return;
        event.kind = ScriptEvent::Kind::Type;
        event.text = std::make_shared<const std::string>(text);
        out.push_back(std::move(event));
    }

    std::string source_;
    int line_;
};

}  // namespace

// Works in integers, so no rounding creeps in: "2.05" gives whole 2 and fraction 0 * 100000 + 5 *
// 10000, that is 2050000. `micros` is written only on success. "1." and ".5" pass, but "." has no
// digit and fails.
bool parseSeconds(std::string_view text, int64_t& micros) {
    int64_t whole = 0;
    int64_t fraction = 0;
    int64_t scale = 1000000;
    size_t i = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        whole = whole * 10 + (text[i] - '0');
        digits = true;
        // Tested after every digit, so neither this product nor the one by 1000000 below can
        // overflow, however long the text is.
        if (whole > 100000000) return false;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            digits = true;
            // Digits after the sixth are still consumed, but dropped: they are below a
            // microsecond.
            if (scale > 1) {
                scale /= 10;
                fraction += (text[i] - '0') * scale;
            }
        }
    }
    if (!digits || i != text.size()) return false;
    micros = whole * 1000000 + fraction;
    return true;
}

std::vector<ScriptEvent> parseScript(std::string_view text, const std::string& sourceName) {
    std::vector<ScriptEvent> events;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline; `end` is then npos, and emptying the text ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Parser(sourceName, lineNumber).parse(withoutComment(line), events);
    }
    // Compares times alone; the stable sort leaves events of the same time in the order of their
    // lines.
    auto earlier = [](const ScriptEvent& a, const ScriptEvent& b) { return a.micros < b.micros; };
    // Most scripts are in order already, and sorting takes a buffer of
    // half their events again.
    if (!std::is_sorted(events.begin(), events.end(), earlier)) std::stable_sort(events.begin(), events.end(), earlier);
    return events;
}

std::vector<ScriptEvent> loadScript(const std::string& path) {
    std::string text;
    try {
        text = readInputFile(path, InputKind::Script);
    } catch (const FileError& error) {
        // Rethrown with the same message, so that callers need to catch only ScriptError for a bad
        // script or an unreadable one.
        throw ScriptError(error.what());
    }
    return parseScript(text, path);
}

int64_t scriptEndMicros(const std::vector<ScriptEvent>& script) {
    int64_t last = 0;
    for (const ScriptEvent& event : script) {
        // A `close` anywhere in the script counts, whatever its time.
        if (event.kind == ScriptEvent::Kind::Close) return -1;
        last = std::max(last, event.micros);
    }
    return last + int64_t{SCRIPT_END_SECONDS} * 1000000;
}

}  // namespace tumbrill
