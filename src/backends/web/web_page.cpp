// SPDX-License-Identifier: MIT
#include "backends/web/web_page.h"

#include <emscripten/emscripten.h>

// The page's side of these calls is in page.js (tumbrillPage).
// clang-format off
EM_JS(void, jsShowPicture, (const uint32_t* rgba), { tumbrillPage.showPicture(rgba); });
EM_JS(void, jsShowTextMode, (), { tumbrillPage.showTextMode(); });
// The answer crosses as an int, so whatever wakeSound gives is reduced to 1 or 0 here and turned
// back into a bool by pageWakeSound.
EM_JS(int, jsWakeSound, (), { return tumbrillPage.wakeSound() ? 1 : 0; });
EM_JS(void, jsToggleFullscreen, (), { tumbrillPage.toggleFullscreen(); });
// The C++ stack is suspended until the promise settles, and browser events run meanwhile, so state
// that key handlers touch may differ after the call.
EM_ASYNC_JS(void, jsRest, (double millis), { await tumbrillPage.rest(millis); });
EM_JS(void, jsWake, (), { tumbrillPage.wake(); });
EM_ASYNC_JS(void, jsYield, (), { await tumbrillPage.yieldTurn(); });
EM_JS(int, jsResponsive, (), { return tumbrillSettings.responsive() ? 1 : 0; });
// Text crosses as an address in the program's memory; UTF8ToString makes a JavaScript string of it
// before the page sees it.
EM_JS(void, jsUseControls, (const char* controls), { tumbrillPage.useControls(UTF8ToString(controls)); });
EM_JS(void, jsShowReplay, (const char* status), { tumbrillPage.showReplay(UTF8ToString(status)); });
EM_JS(void, jsGameOver, (), { tumbrillPage.gameOver(); });
EM_JS(void, jsNote, (const char* text), { tumbrillPage.note(tumbrillText(UTF8ToString(text))); });
// The message is decoded before the await begins, so the page holds its own string while the game
// is suspended.
EM_ASYNC_JS(void, jsAskForEmptyTable, (const char* message), {
    await tumbrillPage.askForEmptyTable(UTF8ToString(message));
});
EM_ASYNC_JS(void, jsWaitForRestart, (const char* message), {
    await tumbrillPage.waitForRestart(UTF8ToString(message));
});
// clang-format on

namespace tumbrill {

void pageShowPicture(const uint32_t* rgba) { jsShowPicture(rgba); }
void pageShowTextMode() { jsShowTextMode(); }
bool pageWakeSound() { return jsWakeSound() != 0; }
void pageToggleFullscreen() { jsToggleFullscreen(); }
void pageRest(double millis) { jsRest(millis); }
// A plain call, not an async one: key handlers make it while the game's own stack is still
// suspended in pageRest.
void pageWake() { jsWake(); }
void pageYield() { jsYield(); }
bool pageResponsive() { return jsResponsive() != 0; }
void pageUseControls(const char* controls) { jsUseControls(controls); }
void pageShowReplay(const std::string& status) { jsShowReplay(status.c_str()); }
void pageGameOver() { jsGameOver(); }
void pageNote(const std::string& text) { jsNote(text.c_str()); }
void pageAskForEmptyTable(const std::string& message) { jsAskForEmptyTable(message.c_str()); }
void pageWaitForRestart(const std::string& message) { jsWaitForRestart(message.c_str()); }

}  // namespace tumbrill
