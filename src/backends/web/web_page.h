// SPDX-License-Identifier: MIT
// What the back end asks of the page around the canvas (page.js): showing
// the picture, resting until the next event, the messages and buttons of
// the page. Only this folder includes emscripten's headers.
#pragma once

#include <cstdint>
#include <string>

namespace tumbrill {

// Shows 320 x 200 pixels of 0xAABBGGRR through the page's sharp scaler.
void pageShowPicture(const uint32_t* rgba);
// The 80 x 25 text mode of the shutdown: a cleared, black screen.
void pageShowTextMode();
// The sound rests after a second of silence; a note wakes it. Whether it
// was resting.
bool pageWakeSound();
// Into fullscreen, or out of it (Fullscreen API); only while a key or a
// click is being handled.
void pageToggleFullscreen();
// Hands the browser its turn: until `millis` have passed or a key, click or
// other event of the page came in, whichever is first.
void pageRest(double millis);
// Ends the rest of pageRest at once: an event came in.
void pageWake();
// Hands the browser its turn for as short a time as it allows.
void pageYield();
// Whether the player chose the responsive keys in the page's settings.
bool pageResponsive();
// What the game's keys mean from now on ("menu", "play", "demo",
// "name entry", "yes no", "any key"), for the page's own controls.
void pageUseControls(const char* controls);
// How the replay of recorded games stands ("game 1 of 2, 0:12, 4x,
// paused"), beside the page's buttons for its controls; "": none plays.
void pageShowReplay(const std::string& status);
// A game played in the page has ended at game over: the page takes its
// recording and its end state now, and offers its link.
void pageGameOver();

// A line under the picture that tells the player something about the page
// (scores that cannot be kept, no sound); empty: none.
void pageNote(const std::string& text);
// The stored score file cannot be read: shows why and waits until the
// player agrees to start with an empty table.
void pageAskForEmptyTable(const std::string& message);
// The plain page after Exit, with what went wrong (if anything), until the
// player starts the game again.
void pageWaitForRestart(const std::string& message);

}  // namespace tumbrill
