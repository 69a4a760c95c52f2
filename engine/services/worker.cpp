// The worker thread: jobs kept sorted by when they fall due, then by when they were posted.
#include "engine/services/worker.h"

#include <pthread.h>

#include <algorithm>
#include <string>

namespace engine {

// Runs posted jobs one at a time on a thread that starts in the constructor; the thread member is
// declared last, so the mutex, queue and flags exist before Loop uses them. Post, Hurry and Stop
// change the queue under the mutex and signal wake_, and Loop then looks at the queue afresh. Loop
// signals idle_ when nothing is left, which releases WaitIdle.
Worker::Worker(const char* name) : name_(name), thread_([this] { Loop(); }) {}

Worker::~Worker() { Stop(); }

void Worker::Post(std::function<void()> job, int delayMs) {
    if (!job) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        Job j{std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs < 0 ? 0 : delayMs), nextOrder_++,
              std::move(job)};
        auto at = std::upper_bound(jobs_.begin(), jobs_.end(), j, [](const Job& a, const Job& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        jobs_.insert(at, std::move(j));
    }
    wake_.notify_all();
}

void Worker::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return stop_ || (jobs_.empty() && !running_); });
}

void Worker::Hurry() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto now = std::chrono::steady_clock::now();
        for (auto& j : jobs_) j.due = now;
        // With all due times equal, posting order decides, which keeps the queue sorted the way
        // Post's search expects.
        std::stable_sort(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) { return a.order < b.order; });
    }
    wake_.notify_all();
}

void Worker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_ && !thread_.joinable()) return;
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    // Stop may be called from a job, and a thread cannot join itself.
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
}

void Worker::Loop() {
    // Named for debuggers and `top -H`; the system keeps at most 15 characters.
    pthread_setname_np(pthread_self(), std::string(name_).substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_) break;
        if (jobs_.empty()) {
            idle_.notify_all();
            wake_.wait(lock);
            continue;
        }
        auto due = jobs_.front().due;
        if (std::chrono::steady_clock::now() < due) {
            // An earlier job or a stop can end this wait early, so the loop starts over instead of
            // running the front job.
            wake_.wait_until(lock, due);
            continue;
        }
        Job j = std::move(jobs_.front());
        jobs_.erase(jobs_.begin());
        running_ = true;
        // Unlocked while the job runs, so the job can call Post itself.
        lock.unlock();
        j.run();
        // Frees what the job captured before running_ drops, so WaitIdle returns only after that.
        j.run = nullptr;
        lock.lock();
        running_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

}  // namespace engine
