// SPDX-License-Identifier: MIT
// A body run on a thread of SDL's own, joined when the object goes: SDL
// keeps data for every thread that calls it (the error text of a call the
// dummy driver does not support) and frees it only for its own threads,
// which the leak check would otherwise report.
#pragma once

#include <SDL.h>

#include <functional>
#include <utility>

namespace tumbrill::test {

class SdlThread {
public:
    SdlThread(const char* name, std::function<void()> body)
        : body_(std::move(body)), thread_(SDL_CreateThread(run, name, this)) {}
    ~SdlThread() { join(); }
    SdlThread(const SdlThread&) = delete;
    SdlThread& operator=(const SdlThread&) = delete;
    void join() {
        if (thread_) SDL_WaitThread(thread_, nullptr);
        thread_ = nullptr;
    }

private:
    static int run(void* self) {
        static_cast<SdlThread*>(self)->body_();
        return 0;
    }
    std::function<void()> body_;
    SDL_Thread* thread_;
};

}  // namespace tumbrill::test
