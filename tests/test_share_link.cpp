// SPDX-License-Identifier: MIT
// The link that replays a recording in the web page: the recording's bytes
// come back whole from what follows "#watch=", as the page decodes it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <random>
#include <string>

#include "cli/share_link.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::contains;
using test::readFile;
using test::runProgram;
using test::ScratchFolder;
using test::writeFile;

const std::string SITE = "https://games.example/tumbrill/";

// What the page does with the link: base64url without padding, then raw
// deflate. Fails the test on a character or a stream the page would refuse.
std::string recordingOf(const std::string& link) {
    const std::string prefix = SITE + "#watch=";
    EXPECT_EQ(link.substr(0, prefix.size()), prefix);
    const std::string code = link.substr(std::min(prefix.size(), link.size()));
    static const std::string DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : code) {
        size_t digit = DIGITS.find(c);
        if (digit == std::string::npos) {
            ADD_FAILURE() << "not a base64url digit: '" << c << "' in " << link;
            return {};
        }
        bits = (bits << 6) | static_cast<uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xff);
        }
    }
    EXPECT_NE(code.size() % 4, 1u) << "no base64 text is one digit past a whole group";
    EXPECT_EQ(bits & ((1u << count) - 1), 0u) << "the bits past the last byte are 0";

    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    int result = Z_OK;
    while (result == Z_OK) {
        char chunk[4096];
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END) << "a whole raw deflate stream";
    EXPECT_EQ(stream.avail_in, 0u) << "nothing after the stream";
    inflateEnd(&stream);
    return out;
}

// Texts of every length modulo 3 after compression, and of any bytes.
TEST(ShareLink, AnyTextComesBackWholeFromTheLink) {
    std::mt19937 random(26);
    for (int round = 0; round < 300; ++round) {
        std::string text(std::uniform_int_distribution<size_t>(0, 3000)(random), '\0');
        const int alphabet = round % 2 ? 256 : 12;  // recordings repeat a few characters
        for (char& c : text) c = static_cast<char>(std::uniform_int_distribution<int>(0, alphabet - 1)(random));
        ASSERT_EQ(recordingOf(shareLink(SITE, text)), text) << "round " << round << ", " << text.size() << " bytes";
    }
}

TEST(ShareLink, TheProgramPrintsTheLinkOfARecording) {
    ScratchFolder folder;
    const std::string games = readFile(std::string(TUMBRILL_SOURCE_DIR) + "/tests/runs/game/games.rec");
    writeFile(folder / "games.rec", games);
    test::RunResult r = runProgram({"--share-link", "games.rec", "--site", SITE}, folder.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(recordingOf(r.out.substr(0, r.out.size() - 1)), games);
    EXPECT_LT(r.out.size(), games.size() / 4) << "recordings are mostly repeats";
}

// A recording whose link is longer than a browser opens still gets its
// link, and the player is told: random ticks barely compress.
TEST(ShareLink, ALinkLongerThanBrowsersOpenIsToldOf) {
    ScratchFolder folder;
    std::mt19937 random(26);
    std::string games;
    for (int game = 0; game < 40; ++game) {
        games += "tumbrill-recording 1 start-level 0\n";
        for (int tick = 0; tick < 20000; ++tick)
            games += std::to_string(random() % 256) + " " + std::to_string(1 + random() % 7) + " " +
                     std::to_string(1 + random() % 7) + "\n";
    }
    writeFile(folder / "long.rec", games);
    test::RunResult r =
        runProgram({"--share-link", "long.rec", "--site", SITE}, folder.path(), {}, std::chrono::seconds(60));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GT(r.out.size(), LONGEST_LINK_BROWSERS_OPEN + 1);
    EXPECT_TRUE(contains(r.err, "tumbrill: warning: long.rec: the link is " + std::to_string(r.out.size() - 1) +
                                    " characters long, and Chromium opens none longer than 2097152"))
        << r.err;
    EXPECT_EQ(recordingOf(r.out.substr(0, r.out.size() - 1)), games);
}

// A file --demo refuses is refused the same way, with nothing printed; the
// options go only with each other.
TEST(ShareLink, RefusesWhatDemoRefusesAndOtherOptions) {
    ScratchFolder folder;
    writeFile(folder / "bad.rec", "tumbrill-recording 1 start-level 3\n75 3 4\n75 3\n");
    writeFile(folder / "games.rec", "tumbrill-recording 1 start-level 3\n75 3 4\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--share-link", "bad.rec", "--site", SITE}, 2, "bad.rec:3: expected three numbers"},
        {{"--share-link", "missing.rec", "--site", SITE}, 2, "missing.rec: cannot read the recording"},
        {{"--share-link", "games.rec"}, 2, "--share-link needs --site"},
        {{"--site", SITE}, 2, "--site needs --share-link"},
        {{"--share-link", "games.rec", "--site", ""}, 2, "--site wants the address of the web page"},
        {{"--share-link", "games.rec", "--site", SITE, "--headless"}, 2, "--headless does not go with --share-link"},
        {{"--verify", "games.rec", "--share-link", "games.rec", "--site", SITE}, 2, "does not go with --verify"},
    };
    for (const Case& c : cases) {
        test::RunResult r = runProgram(c.args, folder.path());
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace tumbrill
