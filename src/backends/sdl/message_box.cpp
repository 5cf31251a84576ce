// SPDX-License-Identifier: MIT
#include "backends/sdl/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/close_signals.h"

namespace tumbrill {
namespace {

// The length in bytes of the UTF-8 character that starts at text[at].
size_t characterLength(const std::string& text, size_t at) {
    // Starts at 1 whatever the byte is, so a stray continuation byte counts as a character of its
    // own and the caller's loop still moves on; "für" gives lengths 1, 2 and 1.
    size_t length = 1;
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) ++length;
    return length;
}

// One paragraph (no newline in it) as lines of at most BOX_COLUMNS characters.
void wrapParagraph(const std::string& paragraph, std::vector<std::string>& lines) {
    std::string line, word;
    // Counted apart from size(), which is in bytes and would wrap accented text too early.
    size_t lineColumns = 0, wordColumns = 0;
    auto endLine = [&] {
        lines.push_back(line);
        line.clear();
        lineColumns = 0;
    };
    auto placeWord = [&] {
        if (word.empty()) return;
        // The 1 is the space between: after 66 columns a word of 5 just fits (72), one of 6 starts
        // a new line.
        if (lineColumns > 0 && lineColumns + 1 + wordColumns > BOX_COLUMNS) endLine();
        if (lineColumns > 0) {
            line += ' ';
            ++lineColumns;
        }
        line += word;
        lineColumns += wordColumns;
        word.clear();
        wordColumns = 0;
    };
    for (size_t at = 0; at < paragraph.size();) {
        size_t length = characterLength(paragraph, at);
        if (paragraph[at] == ' ') {
            // In a run of spaces the word is empty from the second on, so the run shrinks to one
            // space.
            placeWord();
        } else {
            // placeWord first ends a line already begun, so the piece stands on a line of its own:
            // 150 characters come out as 72, 72 and 6.
            if (wordColumns == BOX_COLUMNS) {  // a word as long as a line: broken here
                placeWord();
                endLine();
            }
            word.append(paragraph, at, length);
            ++wordColumns;
        }
        at += length;
    }
    placeWord();
    // An empty paragraph still gives a line, which keeps the blank one between message and advice;
    // one of spaces alone adds none unless it is the first.
    if (lineColumns > 0 || lines.empty() || paragraph.empty()) endLine();
}

std::string fullText(const std::string& message, const std::string& advice) {
    // stderr gets the text unwrapped and uncut, as the note in a shortened box promises, and is
    // flushed before the box blocks.
    std::fprintf(stderr, "tumbrill: %s\n", message.c_str());
    if (!advice.empty()) std::fprintf(stderr, "tumbrill: %s\n", advice.c_str());
    std::fflush(stderr);
    return boxText(advice.empty() ? message : message + "\n\n" + advice);
}

}  // namespace

std::string boxText(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        wrapParagraph(text.substr(start, end == std::string::npos ? std::string::npos : end - start), lines);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // 17 lines become the first 15 and the note, 16 in all.
    if (lines.size() > BOX_LINES) {
        lines.resize(BOX_LINES - 1);
        lines.push_back(_("... (the whole message is on stderr)"));
    }
    std::string box;
    for (const std::string& line : lines) box += (box.empty() ? "" : "\n") + line;
    return box;
}

void showFatalError(const std::string& message, const std::string& advice) {
    std::string text = fullText(message, advice);
    // Without a display there is no box to show; stderr has it all.
    showUnlessClosed(
        [&] { SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, _(ERROR_BOX_TITLE), text.c_str(), nullptr); });
}

bool askToStartEmptyTable(const std::string& message) {
    std::string text = fullText(message, _("The table of scores cannot be read. Start with an empty table (the damaged "
                                           "file is kept beside it, renamed), or quit and leave everything as it is?"));
    enum { QUIT, START_EMPTY };
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, QUIT, _("Quit")},
        {0, START_EMPTY, _("Start with an empty table")},
    };
    // Holds only pointers, so `text` and `buttons` must live until the box has closed.
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR,
                                    nullptr,
                                    _(ERROR_BOX_TITLE),
                                    text.c_str(),
                                    static_cast<int>(std::size(buttons)),
                                    buttons,
                                    nullptr};
    // Both start as a refusal: if SDL fails or the box is never shown, the answer is to quit.
    int chosen = QUIT, shown = -1;
    if (showUnlessClosed([&] { shown = SDL_ShowMessageBox(&box, &chosen); })) return false;
    return shown == 0 && chosen == START_EMPTY;
}

}  // namespace tumbrill
