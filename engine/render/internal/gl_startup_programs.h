// Inside the render module: the mesh and FXAA programs, linked on a worker thread with a context that
// shares objects with the renderer's while the game goes on starting up.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_RENDER
#error "engine/render/internal/ is private to engine_render; include engine/render/render.h"
#endif

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace engine::render_detail {

struct StartupPrograms {
    GLuint mesh = 0, fxaa = 0;  // both, or neither with the reason in `error`
    std::string error;
    bool linkedOnWorker = false;
};

// GLSL compiles and links take tens of milliseconds on a software rasteriser; the renderer's first
// frames only need the interface program. Linking the rest beside the game's own start-up hides
// them. Without a second context (the platform refuses one) Finish links on the caller's thread.
class StartupLink {
public:
    StartupLink() = default;
    StartupLink(const StartupLink&) = delete;
    StartupLink& operator=(const StartupLink&) = delete;
    // Waits for the worker and frees the helper context; the programs belong to whoever took them.
    ~StartupLink();

    // `window` and `context` are the renderer's, current on this thread, and current again on return.
    void Start(SDL_Window* window, SDL_GLContext context, bool es);
    // The programs, once: waits for the worker (or links here). The renderer's context must be current.
    StartupPrograms Finish();
    bool finished() const { return finished_; }

private:
    void Work();
    void Stop();
    static StartupPrograms LinkBoth(bool es);

    bool es_ = false;
    bool finished_ = false;
    SDL_Window* helperWindow_ = nullptr;
    SDL_GLContext helperContext_ = nullptr;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The worker's steps, each told to the other side: context made current (or refused), programs
    // linked, then released once the renderer's thread says so. The two threads never make window
    // system calls at the same time (Xlib is not locked unless the program asked for it).
    bool current_ = false, refused_ = false, linked_ = false, release_ = false;
    StartupPrograms result_;
};

}  // namespace engine::render_detail
