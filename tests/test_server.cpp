// SPDX-License-Identifier: MIT
// The leaderboard's rules without a socket: what each request is answered,
// what is kept, and in what order the table shows it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/share_link.h"
#include "files/input_file.h"
#include "server/api.h"
#include "server/page.h"
#include "server/server_options.h"

namespace tumbrill::server {
namespace {

using nlohmann::json;

// Binary mode keeps the bytes as they are in the file, which matters because a recording is
// recognised again by its bytes. A file that cannot be opened gives an empty string, not an error.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The two games of the scripted run: the first ends (score 32), the second
// is left unfinished.
const std::string GAMES = readText(std::string(TUMBRILL_SOURCE_DIR) + "/tests/runs/game/games.rec");

// The search starts at 1 to step over the header at position 0 and so finds the second game's
// header. With no second header, find gives npos and the whole text comes back.
std::string firstGame() { return GAMES.substr(0, GAMES.find("tumbrill-recording", 1)); }

// The same games in other bytes: every line ended by CR LF.
std::string withCarriageReturns(const std::string& text) {
    // The text grows by one byte a line. It still holds the same games but has another digest, so
    // the server stores it as a new submission instead of answering with what it has.
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// `text` with the line `index` (from 0) made `line`.
std::string withLine(const std::string& text, size_t index, const std::string& line) {
    std::istringstream in(text);
    std::string out, row;
    for (size_t i = 0; std::getline(in, row); ++i) out += (i == index ? line : row) + "\n";
    return out;
}

// Runs the API in-process on a fresh SQLite file for each test. The database, the leaderboard and
// the Api are each built on the one before, so they are let go in the reverse order.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time in folders of
        // their own.
        folder_ =
            std::filesystem::temp_directory_path() / ("tumbrill-server-test-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, and a leaderboard left by an earlier run would turn
        // expected 201 answers into 200.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        open();
    }
    void TearDown() override {
        // The database is closed before its folder is deleted.
        api_.reset();
        leaderboard_.reset();
        database_.reset();
        std::filesystem::remove_all(folder_);
    }
    // Also called in the middle of a test, as a restart of the server: the file stays, so what was
    // stored is still there, while the limits are those given here. The two users of the old
    // database go first, since the assignment to database_ destroys it.
    void open(Limits limits = defaultLimits()) {
        api_.reset();
        leaderboard_.reset();
        database_ = openDatabase((folder_ / "leaderboard.sqlite").string());
        leaderboard_ = std::make_unique<Leaderboard>(*database_);
        api_ = std::make_unique<Api>(*leaderboard_, limits, "/srv/site", "https://example.org/tumbrill/");
    }
    // Times are in microseconds, so the default is one second after zero. Every submission comes
    // from the same address and thus counts towards the same per-address limit.
    Reply submit(const json& body, int64_t now = 1'000'000) { return api_->submit(body.dump(), "127.0.0.1", now); }
    json body(const Reply& reply) { return json::parse(reply.body); }

    std::filesystem::path folder_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<Leaderboard> leaderboard_;
    std::unique_ptr<Api> api_;
};

TEST_F(ServerTest, AGenuineGameIsStoredRankedAndGivenOnce) {
    const Reply first = submit({{"name", "ANNA"}, {"recording", GAMES}});
    ASSERT_EQ(first.status, 201) << first.body;
    const json games = body(first)["games"];
    ASSERT_EQ(games.size(), 1u) << "only the game that ended goes into the table";
    EXPECT_EQ(games[0]["score"], 32);
    EXPECT_EQ(games[0]["rank"], 1);
    EXPECT_EQ(games[0]["ticks"], 129);
    EXPECT_EQ(games[0]["name"], "ANNA");

    // The same file again: what it has, not a second entry.
    const Reply again = submit({{"name", "BOB"}, {"recording", GAMES}});
    // The status tells the two outcomes apart: 201 when something was stored, 200 when the
    // recording was already there. The name sent the second time is dropped and the first
    // submitter's stays.
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(body(again)["games"][0]["id"], games[0]["id"]);
    EXPECT_EQ(body(again)["games"][0]["name"], "ANNA");
    EXPECT_EQ(body(api_->leaderboard("all", "", 2'000'000))["games"].size(), 1u);

    // Its link holds the same bytes: the same digest.
    const std::string link = shareLink("https://example.org/", GAMES);
    EXPECT_EQ(submit({{"name", "CARL"}, {"link", link}}).status, 200);
    // The 7 is the length of "#watch=", so this sends the bare payload: a link is taken with or
    // without the address before it.
    EXPECT_EQ(submit({{"name", "CARL"}, {"link", link.substr(link.find("#watch=") + 7)}}).status, 200);
}

TEST_F(ServerTest, AStoredGameIsGivenBackWithItsRecordingAndALinkThatReplaysIt) {
    const Reply stored = submit({{"name", "ANNA"}, {"recording", GAMES}});
    const std::string id = std::to_string(body(stored)["games"][0]["id"].get<int64_t>());
    const Reply game = api_->game(id);
    ASSERT_EQ(game.status, 200);
    EXPECT_EQ(body(game)["recording"], firstGame()) << "the game's own lines, a recording of its own";
    const Reply link = api_->link(id);
    ASSERT_EQ(link.status, 200);
    // The link is the public address given to Api in open() with play/ added, and it carries the
    // cut-out game, not the whole file that was sent.
    EXPECT_EQ(body(link)["link"], shareLink("https://example.org/tumbrill/play/", firstGame()));
    // The game cut out of its recording is one the game could have played.
    EXPECT_EQ(submit({{"name", "ANNA"}, {"recording", firstGame()}}).status, 201);
    // An id that is not a number throughout is answered like one that was never given out: 404,
    // not 400. "1x" would pass if reading stopped at the first non-digit.
    for (const char* missing : {"0", "99", "x", "1x", ""}) {
        EXPECT_EQ(api_->game(missing).status, 404) << missing;
        EXPECT_EQ(api_->link(missing).status, 404) << missing;
    }
}

// Builds a link payload that unpacks to `bytes` characters '0': raw deflate, then the URL-safe
// base64 alphabet without padding. Such a run packs very small, so a short link can expand past
// the input limit.
std::string zerosLink(size_t bytes) {
    std::string zeros(bytes, '0');
    z_stream stream{};
    // Negative window bits ask zlib for a raw stream with no header or checksum; 15 is the largest
    // window.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, so the single deflate call with Z_FINISH can
    // complete the stream. The string is cut to total_out afterwards.
    std::string packed(deflateBound(&stream, zeros.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : packed) {
        // Bytes enter from the right and leave six bits at a time. The first byte gives one
        // character and leaves 2 bits, the second makes 10, gives one and leaves 4, the third
        // makes 12 and gives two. Bits already used stay above `count`, and the mask with 63 drops
        // them.
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) text += ALPHABET[(bits >> (count -= 6)) & 63];
    }
    // The 2 or 4 bits left over are filled up with zeros on the right: with 2 left the shift is 4.
    if (count) text += ALPHABET[(bits << (6 - count)) & 63];
    return text;
}

TEST_F(ServerTest, WhatIsNotAGenuineGameIsRefusedWithTheReason) {
    struct Case {
        // `what` names the case in a failure message; `words` is a part of the error text that
        // must appear in the reply.
        const char* what;
        json request;
        int status;
        std::string words;
    };
    // 400 is for a request, name or link that cannot be read or taken; 422 is for a readable
    // recording whose games do not hold up or never ended. Cutting GAMES at its second header
    // leaves the unfinished game alone. Four characters of a link carry 24 bits, three bytes, so
    // that deflate stream breaks off early.
    const std::vector<Case> cases = {
        {"not JSON", "not json", 400, "not JSON"},
        {"no name", {{"recording", GAMES}}, 400, "\"name\" is missing"},
        {"a name that is a number", {{"name", 7}, {"recording", GAMES}}, 400, "\"name\" is missing"},
        {"neither recording nor link", {{"name", "ANNA"}}, 400, "one of \"recording\""},
        {"both", {{"name", "ANNA"}, {"recording", GAMES}, {"link", "x"}}, 400, "one of \"recording\""},
        {"an empty name", {{"name", ""}, {"recording", GAMES}}, 400, "1 to 10 characters"},
        {"eleven characters", {{"name", "ABCDEFGHIJK"}, {"recording", GAMES}}, 400, "1 to 10 characters"},
        {"a blank name", {{"name", "   "}, {"recording", GAMES}}, 400, "blank"},
        {"the name entry's cursor", {{"name", "A_B"}, {"recording", GAMES}}, 400, "does not take"},
        {"a control character", {{"name", "A\tB"}, {"recording", GAMES}}, 400, "character"},
        {"a character the game cannot show", {{"name", "A\u20acB"}, {"recording", GAMES}}, 400, "cannot show"},
        {"a damaged recording", {{"name", "ANNA"}, {"recording", "hello\n"}}, 400, "not a tumbrill recording"},
        {"a scan code the port never passes",
         {{"name", "ANNA"}, {"recording", withLine(GAMES, 5, "250 2 1")}},
         422,
         "game 1, tick 5: "},
        {"a falling piece changed",
         {{"name", "ANNA"}, {"recording", withLine(GAMES, 1, "156 3 1")}},
         422,
         "game 1, tick 1"},
        {"no game that ended",
         {{"name", "ANNA"}, {"recording", GAMES.substr(GAMES.find("tumbrill-recording", 1))}},
         422,
         "no game of it ended"},
        {"a link that is not one", {{"name", "ANNA"}, {"link", "#watch=!!!"}}, 400, "link is damaged"},
        {"a link that holds nothing", {{"name", "ANNA"}, {"link", "https://x/#watch="}}, 400, "holds no recording"},
        {"a link cut short", {{"name", "ANNA"}, {"link", zerosLink(1000).substr(0, 4)}}, 400, "link"},
        {"a link that expands past the limit",
         {{"name", "ANNA"}, {"link", zerosLink(MAX_INPUT_BYTES + 1)}},
         400,
         "larger than the game's limit"},
    };
    // A request that is a plain string is sent raw. Through submit(), dump() would put quotes
    // around it and make it valid JSON, and the "not JSON" case would test something else.
    for (const Case& c : cases) {
        const Reply reply =
            c.request.is_string() ? api_->submit(c.request.get<std::string>(), "127.0.0.1", 1) : submit(c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_NE(body(reply)["error"].get<std::string>().find(c.words), std::string::npos)
            << c.what << ": " << reply.body;
    }
    // Besides the words, the reply gives the game and the tick as numbers of their own.
    const Reply inconsistent = submit({{"name", "ANNA"}, {"recording", withLine(GAMES, 5, "250 2 1")}});
    EXPECT_EQ(body(inconsistent)["game"], 1);
    EXPECT_EQ(body(inconsistent)["tick"], 5);
    // 100 is the largest limit the table takes, so an entry kept by mistake would show here.
    EXPECT_EQ(body(api_->leaderboard("all", "100", 2))["games"].size(), 0u) << "nothing refused is kept";
}

TEST_F(ServerTest, ANameOfTheGamesCharactersIsTakenAsItCame) {
    // The number of blanks is the name's length in bytes: 1, 10, 11, 8 and 9, all different. A new
    // name of a length already used would repeat a copy and be answered with the earlier name.
    // "Åsa Ärlig" is 9 characters but 11 bytes in UTF-8, so it passes only if the limit of ten
    // counts characters.
    for (const std::string name : {"A", "ABCDEFGHIJ", "Åsa Ärlig", "<script>", "1 + 1 = 2"}) {
        // Each copy differs in its bytes (blanks after the first header), so each is stored.
        const std::string copy = withLine(GAMES, 0, GAMES.substr(0, GAMES.find('\n')) + std::string(name.size(), ' '));
        const Reply reply = submit({{"name", name}, {"recording", copy}});
        // A refusal has no games to look at; going on to the next name shows every refused one in
        // a single run.
        if (reply.status == 400) {
            ADD_FAILURE() << name << ": " << reply.body;
            continue;
        }
        EXPECT_EQ(body(reply)["games"][0]["name"], name);
    }
}

// Three games of the same score and one better, as they arrived.
void addGames(Leaderboard& leaderboard, const std::vector<std::pair<int32_t, int64_t>>& scoresAndTimes) {
    // These entries go straight to the leaderboard with a ready-made judgement, so nothing is
    // replayed and "r" can stand for a recording. The count gives names P1, P2 and so on in list
    // order. It starts again with each call, so a second call on the same database would repeat
    // digests and names.
    int copy = 0;
    for (auto [score, received] : scoresAndTimes) {
        Judgement judgement;
        judgement.kind = Judgement::Kind::Accepted;
        judgement.digest = "digest-" + std::to_string(++copy);
        FinishedGame game;
        game.number = 1;
        game.score = score;
        game.recording = "r";
        judgement.games.push_back(game);
        leaderboard.add(judgement, "P" + std::to_string(copy), "r", received);
    }
}

TEST_F(ServerTest, TheTableIsBestFirstTiesByEarlierArrivalWithinItsPeriod) {
    constexpr int64_t DAY = int64_t{86'400} * 1'000'000;
    // Thirty days, so that an arrival 20 days earlier is still a positive time.
    const int64_t now = 30 * DAY;
    // P1..P5: a tie of three, the best two days ago, one from last month.
    addGames(*leaderboard_,
             {{500, now - 3'000}, {500, now - 1'000}, {500, now - 2'000}, {900, now - 2 * DAY}, {950, now - 20 * DAY}});
    auto names = [&](const std::string& period, const std::string& limit) {
        std::vector<std::string> out;
        const json table = body(api_->leaderboard(period, limit, now));
        for (const json& game : table["games"]) out.push_back(game["name"]);
        return out;
    };
    // P5 has 950 and P4 900; the tie at 500 goes by arrival, P1 at -3000, P3 at -2000, P2 at
    // -1000. P2 was added before P3 but arrived later, so ordering by id would fail here.
    EXPECT_EQ(names("all", ""), (std::vector<std::string>{"P5", "P4", "P1", "P3", "P2"}));
    // The period cuts before the ranking: the week loses P5 although it is the best, and the day
    // loses P4 as well.
    EXPECT_EQ(names("week", ""), (std::vector<std::string>{"P4", "P1", "P3", "P2"}));
    EXPECT_EQ(names("day", ""), (std::vector<std::string>{"P1", "P3", "P2"}));
    EXPECT_EQ(names("all", "2"), (std::vector<std::string>{"P5", "P4"}));
    // Ids follow the order of adding, so 2 is P2. Tied games do not share a rank: P3 is fourth and
    // P2, the latest of the tie, fifth.
    EXPECT_EQ(leaderboard_->rank(2), 5);
    EXPECT_EQ(leaderboard_->rank(3), 4);
    EXPECT_EQ(leaderboard_->rank(5), 1);
    // Limits run from 1 to 100, and the text must be a number to its last character, so "5 " is
    // refused rather than read as 5.
    for (auto [period, limit] : std::vector<std::pair<std::string, std::string>>{
             {"month", ""}, {"all", "0"}, {"all", "101"}, {"all", "-1"}, {"all", "ten"}, {"all", "5 "}}) {
        const Reply reply = api_->leaderboard(period, limit, now);
        EXPECT_EQ(reply.status, 400) << period << " " << limit;
    }
}

TEST_F(ServerTest, ThePageShowsEveryNameAsTextAndEachGameAsAWatchLink) {
    ASSERT_EQ(submit({{"name", "<script>"}, {"recording", GAMES}}).status, 201);
    // The other line ends make this a second entry, so both names stand on the same page.
    ASSERT_EQ(submit({{"name", "\"&'>"}, {"recording", withCarriageReturns(GAMES)}}).status, 201);
    const Reply page = api_->page("", 2'000'000);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    // The search is for any opening script tag, so the page may not carry a script of its own
    // either.
    EXPECT_EQ(page.body.find("<script"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page.body.find("&quot;&amp;&#39;&gt;"), std::string::npos);
    // The page links within its own site, from /play/, unlike the link request, which gives the
    // public address. The link is compared in its escaped form, as it stands in the HTML.
    EXPECT_NE(page.body.find(escapeHtml(shareLink("/play/", firstGame()))), std::string::npos);
    EXPECT_NE(page.body.find("does not prove that a person"), std::string::npos);
    EXPECT_EQ(api_->page("year", 1).status, 400);
}

TEST_F(ServerTest, ThePageShowsTheBestHundredAndTheTableNoMoreThanAsked) {
    std::vector<std::pair<int32_t, int64_t>> games;
    // Scores fall from 1000 to 900 as n rises, so P1 is the best and P101 the one that must drop
    // out.
    for (int n = 0; n < 101; ++n) games.push_back({1000 - n, n});
    addGames(*leaderboard_, games);
    const Reply page = api_->page("all", 1'000);
    size_t rows = 0;
    // Counts rows that open with a data cell; a heading row made of th cells does not match.
    for (size_t at = page.body.find("<tr><td"); at != std::string::npos; at = page.body.find("<tr><td", at + 1)) ++rows;
    EXPECT_EQ(rows, 100u);
    EXPECT_NE(page.body.find(">P100<"), std::string::npos) << "the hundredth";
    EXPECT_EQ(page.body.find(">P101<"), std::string::npos) << "the hundred and first";
    EXPECT_EQ(body(api_->leaderboard("all", "100", 1'000))["games"].size(), 100u);
    EXPECT_EQ(body(api_->leaderboard("all", "", 1'000))["games"].size(), 10u) << "ten when no limit is asked";
}

TEST_F(ServerTest, TooManySubmissionsAreToldToWait) {
    Limits busy = defaultLimits();
    // No verification may run at once, so the first submission already meets the limit. Limits are
    // handed over when Api is built, hence the open() after each change.
    busy.verifying = 0;
    open(busy);
    EXPECT_EQ(submit({{"name", "ANNA"}, {"recording", GAMES}}).status, 503);
    Limits crowded = defaultLimits();
    crowded.perAddress = 0;
    open(crowded);
    const Reply reply = submit({{"name", "ANNA"}, {"recording", GAMES}});
    EXPECT_EQ(reply.status, 429);
    EXPECT_GT(reply.retryAfter, 0);
    open();
    // 201 rather than 200 is the proof: a recording kept from a refused attempt would be answered
    // as already there.
    EXPECT_EQ(submit({{"name", "ANNA"}, {"recording", GAMES}}).status, 201) << "nothing was kept of the refused ones";
}

TEST_F(ServerTest, TheTableOutlivesTheServerAndANewerSchemaIsRefused) {
    ASSERT_EQ(submit({{"name", "ANNA"}, {"recording", GAMES}}).status, 201);
    open();
    // The time asked at, 2, lies before the arrival at 1'000'000, and "all" still lists the game:
    // it does not filter by time.
    EXPECT_EQ(body(api_->leaderboard("all", "", 2))["games"].size(), 1u);
    // A version far above those the program knows makes the file look as if a newer server had
    // written it; the leaderboard checks this when it is constructed.
    database_->query("INSERT INTO schema_migrations (version) VALUES (99)");
    api_.reset();
    leaderboard_.reset();
    // The braces are needed: with parentheses the statement would declare a pointer named
    // database_ and construct no Leaderboard.
    EXPECT_THROW(Leaderboard{*database_}, DatabaseError);
}

TEST(ServerDatabase, AFolderOrAnUnreachableServerIsADatabaseError) {
    EXPECT_THROW(openDatabase("/"), DatabaseError);
    // The missing parent folders are not created for the caller.
    EXPECT_THROW(openDatabase("/nonexistent-folder/x/leaderboard.sqlite"), DatabaseError);
    // The address picks the kind of database. Nothing is expected to listen on port 1, and the
    // timeout keeps the wait to about two seconds if no refusal comes.
    EXPECT_THROW(openDatabase("postgresql://127.0.0.1:1/none?connect_timeout=2"), DatabaseError);
}

TEST(ServerOptions, TheCommandLineIsReadAsItsHelpSays) {
    const ServerOptions plain = parseServerOptions({});
    EXPECT_EQ(plain.host, "127.0.0.1");
    EXPECT_EQ(plain.port, 8437);
    EXPECT_FALSE(plain.help);
    EXPECT_FALSE(plain.version);
    EXPECT_EQ(plain.database, "");
    struct Case {
        std::vector<std::string> args;
        std::string host;
        int port;
    };
    // Brackets set an IPv6 host apart from its port and are stripped; an empty host, bare or in
    // brackets, falls back to the default 127.0.0.1. Ports 0 and 65535 are the two ends of the
    // range, and a value may follow its option after a space or an equals sign.
    for (const Case& c : std::vector<Case>{{{"--listen", "127.0.0.1:0"}, "127.0.0.1", 0},
                                           {{"--listen", "[::1]:65535"}, "::1", 65535},
                                           {{"--listen", ":8000"}, "127.0.0.1", 8000},
                                           {{"--listen", "[]:8000"}, "127.0.0.1", 8000},
                                           {{"--listen=0.0.0.0:80"}, "0.0.0.0", 80}}) {
        const ServerOptions options = parseServerOptions(c.args);
        EXPECT_EQ(options.host, c.host) << c.args.back();
        EXPECT_EQ(options.port, c.port) << c.args.back();
    }
    const ServerOptions named = parseServerOptions(
        {"--database", "postgresql://x/y", "--site", "web", "--public-url", "https://example.org/lb", "--help"});
    EXPECT_EQ(named.database, "postgresql://x/y");
    EXPECT_EQ(named.site, "web");
    EXPECT_EQ(named.publicUrl, "https://example.org/lb/") << "a public address ends in /";
    EXPECT_TRUE(named.help);
    EXPECT_TRUE(parseServerOptions({"--version"}).version);
    // Each breaks one rule: no port, a port one past the top, a negative one, trailing letters, an
    // empty one, an unknown option, an option without its value, and a word that belongs to no
    // option.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--listen", "127.0.0.1"},
                                                                                     {"--listen", "127.0.0.1:65536"},
                                                                                     {"--listen", "127.0.0.1:-1"},
                                                                                     {"--listen", "127.0.0.1:80x"},
                                                                                     {"--listen", "127.0.0.1:"},
                                                                                     {"--frobnicate"},
                                                                                     {"--database"},
                                                                                     {"stray"}}) {
        EXPECT_THROW(parseServerOptions(bad), ServerUsageError) << bad.front() << " " << bad.back();
    }
    // The lambda splits the help text into lines, and the vector it returns lives until the loop
    // ends. The size counts bytes, so a character outside ASCII would weigh more than one column.
    for (const std::string& line : [] {
             std::vector<std::string> lines;
             std::istringstream help(serverHelp());
             for (std::string line; std::getline(help, line);) lines.push_back(line);
             return lines;
         }())
        EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace tumbrill::server
