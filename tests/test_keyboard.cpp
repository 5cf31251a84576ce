// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/clock.h"
#include "input/keyboard.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;

// Polls until virtual time reaches `seconds`.
void runUntil(Machine& m, double seconds) {
    while (m.platform.virtualMicros() < static_cast<int64_t>(seconds * 1e6)) m.platform.readPort();
}

TEST(ScanCode, PrefixAndReplyBytesNeverReplaceTheLastCode) {
    Machine m(
        "at 0 port 250\nat 0.1 port 72\nat 0.2 port 224\nat 0.3 port 72\n"
        "at 0.4 port 215\nat 0.5 port 216\nat 0.6 port 255\n");
    std::vector<int> seen;
    // Each sample falls 50 ms after a byte has arrived, so every read sees the effect of exactly
    // one new byte. 250, 224, 216 and 255 leave the last code standing, while 215 is still taken.
    for (double t : {0.05, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65}) {
        runUntil(m, t);
        seen.push_back(readScanCode(m.game));
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 72, 72, 72, 215, 215, 215}));
    EXPECT_EQ(m.game.state.lastScanCode, 215);
}

TEST(ScanCode, HeldKeyKeepsItsMakeCodeUntilReleased) {
    Machine m("at 0.1 down Up\nat 0.5 up Up\n");
    runUntil(m, 0.2);
    // Reading does not use the code up; a held key gives the same answer however often it is
    // polled.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(readScanCode(m.game), 72);
    runUntil(m, 0.6);
    // A release is the make code plus 128, here 72 + 128 = 200.
    EXPECT_EQ(readScanCode(m.game), 200);
}

TEST(KeyBuffer, EntriesHaveTheFormsTheGameReads) {
    Machine m(
        "at 0.1 tap A\nat 0.2 tap Up\nat 0.3 tap Enter\nat 0.4 tap Escape\nat 0.5 tap F1\n"
        "at 0.6 type \"Zq!\"\nat 0.9 tap Backspace\nat 1.0 tap Tab\nat 1.1 tap Space\n");
    runUntil(m, 1.2);
    std::vector<std::string> keys;
    // An empty string means that the buffer is empty. Extended keys do not end the loop, as they
    // come as two characters, the first of them NUL.
    for (std::string k = readKey(m.game); !k.empty(); k = readKey(m.game)) keys.push_back(k);
    std::vector<std::string> expected = {
        "a", std::string("\0H", 2), "\r", "\x1b", std::string("\0;", 2), "Z", "q", "!", "\b", "\t", " "};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(readKey(m.game), "");
}

TEST(KeyBuffer, HoldsFifteenKeysAndDropsTheRest) {
    Machine m("at 0.1 type \"ABCDEFGHIJKLMNOPQRST\"\n");
    // Nothing reads the buffer until all twenty letters are typed, so A to O fill it and P to T
    // are lost.
    runUntil(m, 2.0);
    std::string typed;
    for (std::string k = readKey(m.game); !k.empty(); k = readKey(m.game)) typed += k;
    EXPECT_EQ(typed, "ABCDEFGHIJKLMNO");
}

TEST(KeyBuffer, DrainAndWaitForAnyKey) {
    Machine m("at 0.1 tap Up\nat 0.2 tap X\nat 0.3 tap Y\n");
    drainKeyBuffer(m.game);  // empty: returns at once
    // Up, X and Y are all waiting by now. Taking Up must remove both of its characters, or the
    // next read would not give "x".
    runUntil(m, 0.35);
    waitForAnyKey(m.game);  // takes only the first
    EXPECT_EQ(readKey(m.game), "x");
    drainKeyBuffer(m.game);
    EXPECT_EQ(readKey(m.game), "");
}

TEST(KeyBuffer, WaitForAnyKeyWaitsForTheNextKey) {
    Machine m("at 0.7 tap K\n");
    waitForAnyKey(m.game);
    EXPECT_GE(m.platform.virtualMicros(), 700000);
    // The upper bound shows that the wait ends within a millisecond of the key.
    EXPECT_LT(m.platform.virtualMicros(), 701000);
}

TEST(KeyRelease, ReturnsAtOnceAfterAReleaseAndWaitsWhileAKeyIsHeld) {
    Machine m("at 0.1 tap Up\nat 0.3 down Up\nat 0.4 type \"abc\"\nat 0.8 up Up\n");
    runUntil(m, 0.2);
    int64_t before = m.platform.virtualMicros();
    waitForKeyRelease(m.game);  // newest code is 200
    EXPECT_LT(m.platform.virtualMicros() - before, 1000);

    // At 0.31 s Up is down, so the newest code is a make code and the call has to wait. It ends at
    // the release of a letter, although Up itself stays down until 0.8 s.
    runUntil(m, 0.31);
    waitForKeyRelease(m.game);
    // "abc" went down and up inside, and the newest event is a release
    // again as soon as "c" comes up.
    EXPECT_GE(m.platform.virtualMicros(), 450000);
    EXPECT_EQ(readKey(m.game), "") << "keys typed during the wait are thrown away";
}

}  // namespace
}  // namespace tumbrill
