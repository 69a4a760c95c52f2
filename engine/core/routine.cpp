// Routines: starting, resuming at their waits, stopping with their owner, nesting.
#include <exception>
#include <memory>
#include <utility>

#include "engine/core/core.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& ex) {
        Log::Error(std::string("Routine threw: ") + ex.what());
    } catch (...) {
        Log::Error("Routine threw an unknown exception");
    }
}

void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    Engine& e = Engine::Get();
    h.promise().wait = Routine::WaitKind::Scaled;
    h.promise().until = e.timeExact() + seconds;
    h.promise().frame = e.frameCount_;
}

void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    Engine& e = Engine::Get();
    h.promise().wait = Routine::WaitKind::Realtime;
    h.promise().until = e.unscaledTime_ + seconds;
    h.promise().frame = e.frameCount_;
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    h.promise().wait = Routine::WaitKind::NextFrame;
    h.promise().frame = Engine::Get().frameCount_;
}

void WaitForFixedUpdate::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    h.promise().wait = Routine::WaitKind::FixedStep;
    h.promise().frame = Engine::Get().frameCount_;
}

void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    h.promise().wait = Routine::WaitKind::Until;
    h.promise().predicate = predicate;
    h.promise().frame = Engine::Get().frameCount_;
}

void Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    Engine& e = Engine::Get();
    KR_ASSERT(e.running_, "a routine awaited outside a running routine");
    parent.promise().wait = WaitKind::Child;
    parent.promise().childDone = h_.promise().done;
    parent.promise().frame = e.frameCount_;
    Component* owner = e.running_->raw;
    Engine::RoutineEntry* saved = e.running_;
    RoutineId child = e.StartRoutine(owner, std::move(*this));
    e.running_ = saved;
    saved->child = child;  // stopping the outer routine stops the one it waits on
}

RoutineId Engine::StartRoutine(Component* c, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return 0;
    if (!c || c->destroyed_ || !c->owner_->activeInHierarchy_) {
        Log::Warning("StartRoutine: " + std::string(c ? c->gameObject().name() : "(null)") +
                     " is inactive; the routine does not run");
        h.destroy();
        return 0;
    }
    auto e = std::make_unique<RoutineEntry>();
    e->id = nextRoutine_++;
    e->owner = c->weak_from_this();
    e->raw = c;
    e->h = h;
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    RoutineId id = raw->id;
    ResumeRoutine(*raw);
    return id;
}

void Engine::ResumeRoutine(RoutineEntry& e) {
    RoutineEntry* saved = running_;
    running_ = &e;
    // While any routine on the resume stack runs, a stop only marks this one; it is freed below.
    e.resuming = true;
    e.h.resume();
    e.resuming = false;
    running_ = saved;
    if (e.h.done() || e.dead) {
        e.dead = true;
        e.h.destroy();
        e.h = {};
        deadRoutines_ = true;
    }
}

void Engine::StopRoutine(RoutineId id) {
    RoutineId child = 0;
    for (auto& r : routines_)
        if (r->id == id && !r->dead) {
            r->dead = true;
            // A routine that stops itself is freed once it suspends.
            if (!r->resuming && r->h) {
                r->h.destroy();
                r->h = {};
            }
            child = r->child;
            deadRoutines_ = true;
        }
    if (child) StopRoutine(child);
}

void Engine::StopRoutinesOf(const Component* c) {
    for (auto& r : routines_)
        if (r->raw == c && !r->dead) {
            r->dead = true;
            if (!r->resuming && r->h) {
                r->h.destroy();
                r->h = {};
            }
            deadRoutines_ = true;
        }
}

bool Engine::IsRoutineRunning(RoutineId id) const {
    for (auto& r : routines_)
        if (r->id == id) return !r->dead;
    return false;
}

void Engine::RunRoutines(bool fixedPhase) {
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->dead || !e->h) continue;
        auto owner = e->owner.lock();
        if (!owner || owner->destroyed_) {
            e->dead = true;
            e->h.destroy();
            e->h = {};
            continue;
        }
        auto& p = e->h.promise();
        bool wake = false;
        using K = Routine::WaitKind;
        if (fixedPhase) {
            wake = p.wait == K::FixedStep && frameCount_ >= p.frame;
        } else {
            if (frameCount_ <= p.frame) continue;
            switch (p.wait) {
                case K::NextFrame: wake = true; break;
                case K::Scaled: wake = time_ + kTimeEps >= p.until; break;
                case K::Realtime: wake = unscaledTime_ + kTimeEps >= p.until; break;
                case K::Until: wake = p.predicate && p.predicate(); break;
                case K::Child: wake = !p.childDone || *p.childDone; break;
                case K::FixedStep: wake = false; break;
            }
        }
        if (wake) ResumeRoutine(*e);
    }
}

}  // namespace engine
