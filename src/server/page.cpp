// SPDX-License-Identifier: MIT
#include "server/page.h"

#include <ctime>

namespace tumbrill::server {

// Builds the leaderboard page as one string from the games and links handed in, without asking the
// database. Names and links are the texts that come from outside, and both pass through
// escapeHtml(), which works character by character so that the "&" of its own output is not
// escaped again. Numbers, times and the period's words are made here and go in as they are. Both
// time functions share utcTime(); the API's JSON uses the longer form too.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

std::string utcTime(int64_t micros, const char* format) {
    // Whole division drops the fraction of a second: 1,500,000 becomes 1, shown as 00:00:01.
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
    std::tm parts{};
    // The reentrant form fills a local struct, since several workers may format times at once and
    // gmtime's result is shared.
    gmtime_r(&seconds, &parts);
    // The longer of the two formats gives 20 characters and the closing null. If a new format did
    // not fit, strftime would leave the contents undefined.
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

}  // namespace

std::string utcMinute(int64_t micros) { return utcTime(micros, "%Y-%m-%d %H:%M"); }
std::string utcTimestamp(int64_t micros) { return utcTime(micros, "%Y-%m-%dT%H:%M:%SZ"); }

// `games` must come best first, as the place shown is the position in the list. With `hasSite`,
// `watchLinks` needs an entry for each game at the same index; without it the links are not read.
std::string leaderboardPage(const std::vector<StoredGame>& games, Period period, bool hasSite,
                            const std::vector<std::string>& watchLinks) {
    const char* periodName = period == Period::Day ? "today" : period == Period::Week ? "this week" : "of all time";
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Tumbrill: the best games</title>\n<style>\n"
        "body{background:#000;color:#aaa;font-family:monospace;margin:1em auto;max-width:48em;padding:0 1em}\n"
        "h1{color:#ff5;text-shadow:2px 2px #a00}a{color:#5ff}table{border-collapse:collapse;width:100%}\n"
        "th{color:#5f5;text-align:left}td,th{padding:.3em .6em;border-bottom:1px solid #333}\n"
        "td.n{text-align:right}nav a{margin-right:1em}\n</style>\n</head>\n<body>\n"
        "<h1>The best games " +
        std::string(periodName) +
        "</h1>\n<nav><a href=\"/?period=day\">Today</a><a href=\"/?period=week\">This week</a>"
        "<a href=\"/?period=all\">All time</a>" +
        std::string(hasSite ? "<a href=\"/play/\">Play</a>" : "") +
        "</nav>\n<p>Every game here was replayed by this server, tick by tick, with the game's own rules: "
        "<strong>verified</strong> means the game could have been played so. It does not prove that a person "
        "played it, or played it at the game's speed.</p>\n";
    // Returns before the table is opened, so it closes the body and the document itself.
    if (games.empty()) return html + "<p>No game has been submitted yet.</p>\n</body>\n</html>\n";
    html +=
        "<table>\n<tr><th>#</th><th>Name</th><th>Score</th><th>Lines</th><th>Level</th><th>Received (UTC)</th>"
        "<th></th></tr>\n";
    for (size_t i = 0; i < games.size(); ++i) {
        const StoredGame& game = games[i];
        html += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>" + escapeHtml(game.name) +
                "</td><td class=\"n\">" + std::to_string(game.score) + "</td><td class=\"n\">" +
                std::to_string(game.lines) + "</td><td class=\"n\">" + std::to_string(game.level) + "</td><td>" +
                utcMinute(game.received) + "</td><td>";
        // Escaped because the link stands in a quoted attribute; the browser turns "&amp;" back
        // into "&" when it follows it.
        if (hasSite) html += "<a href=\"" + escapeHtml(watchLinks[i]) + "\">Watch</a>";
        html += "</td></tr>\n";
    }
    return html + "</table>\n</body>\n</html>\n";
}

}  // namespace tumbrill::server
