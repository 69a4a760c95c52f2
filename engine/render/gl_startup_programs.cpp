// The mesh and FXAA programs linked on a worker thread while the game starts up (gl_startup_programs.h).
#include "gl_startup_programs.h"

#include "gl_shaders.h"

namespace engine::render_detail {

StartupLink::~StartupLink() { Stop(); }

void StartupLink::Start(SDL_Window* window, SDL_GLContext context, bool es) {
    es_ = es;
    // The helper gets a hidden window of its own: SDL makes a context current only with a surface
    // (the offscreen driver makes nothing current without one), and a surface is current on one
    // thread at a time. The GL attributes the renderer's context was made with still hold.
    helperWindow_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (helperWindow_) {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        helperContext_ = SDL_GL_CreateContext(helperWindow_);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    }
    SDL_GL_MakeCurrent(window, context);
    if (!helperContext_) return;
    worker_ = std::thread([this] { Work(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return current_ || refused_; });
}

void StartupLink::Work() {
    const bool ok =
        SDL_GL_MakeCurrent(helperWindow_, helperContext_) == 0 && SDL_GL_GetCurrentContext() == helperContext_;
    {
        std::lock_guard lock(mutex_);
        current_ = ok;
        refused_ = !ok;
    }
    changed_.notify_all();
    if (!ok) return;
    StartupPrograms r = LinkBoth(es_);
    r.linkedOnWorker = true;
    glFlush();
    std::unique_lock lock(mutex_);
    result_ = std::move(r);
    linked_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return release_; });
    lock.unlock();
    SDL_GL_MakeCurrent(helperWindow_, nullptr);
}

StartupPrograms StartupLink::Finish() {
    if (finished_) return {};
    finished_ = true;
    bool onWorker = false;
    if (worker_.joinable()) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return linked_ || refused_; });
        onWorker = linked_;
    }
    Stop();
    return onWorker ? std::move(result_) : LinkBoth(es_);
}

void StartupLink::Stop() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    if (helperContext_) SDL_GL_DeleteContext(helperContext_);
    if (helperWindow_) SDL_DestroyWindow(helperWindow_);
    helperContext_ = nullptr;
    helperWindow_ = nullptr;
}

StartupPrograms StartupLink::LinkBoth(bool es) {
    StartupPrograms r;
    std::string err;
    r.mesh = LinkMeshProgram(es, err);
    if (!r.mesh) {
        r.error = "the mesh program did not build: " + err;
        return r;
    }
    r.fxaa = LinkFxaaProgram(es, err);
    if (!r.fxaa) {
        r.error = "the FXAA program did not build: " + err;
        glDeleteProgram(r.mesh);
        r.mesh = 0;
    }
    return r;
}

}  // namespace engine::render_detail
