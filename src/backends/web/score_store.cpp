// SPDX-License-Identifier: MIT
#include "backends/web/score_store.h"

#include <emscripten/emscripten.h>

#include <cerrno>

// clang-format off
EM_ASYNC_JS(int, jsMountScores, (const char* folder), {
    return await tumbrillPage.mountScores(UTF8ToString(folder)) ? 1 : 0;
});
EM_JS(void, jsKeepScores, (), { tumbrillPage.keepScores(); });
EM_ASYNC_JS(void, jsKeepScoresNow, (), { await tumbrillPage.keepScores(); });
EM_ASYNC_JS(void, jsBeginScoreSave, (), { await tumbrillPage.beginScoreSave(); });
EM_JS(void, jsEndScoreSave, (), { tumbrillPage.endScoreSave(); });
// clang-format on

namespace tumbrill {
namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtime == b.st_mtime;
}

}  // namespace

bool ScoreStore::open() {
    kept_ = jsMountScores(FOLDER) != 0;
    // Looked at after the mount, so the file just loaded is the baseline and keepIfChanged does
    // not write it straight back.
    seenExists_ = stat(FILE, &seen_) == 0;
    return kept_;
}

void ScoreStore::keepIfChanged() {
    struct stat now {};
    bool exists = stat(FILE, &now) == 0;
    // Missing both times is unchanged, with no sameFile call; a file that appeared or vanished is
    // a change.
    if (exists == seenExists_ && (!exists || sameFile(now, seen_))) return;
    seen_ = now;
    seenExists_ = exists;
    if (kept_) jsKeepScores();
}

void ScoreStore::beginSave() {
    // This and endSave both go by kept_, so without storage neither calls on the page.
    if (kept_) jsBeginScoreSave();
}

void ScoreStore::endSave() {
    if (!kept_) return;
    // Noted here so that the next keepIfChanged does not store this same save a second time.
    seenExists_ = stat(FILE, &seen_) == 0;
    jsEndScoreSave();
}

void ScoreStore::keepNow() {
    seenExists_ = stat(FILE, &seen_) == 0;
    if (kept_) jsKeepScoresNow();
}

}  // namespace tumbrill
