// A worker thread that runs posted jobs in the order they fall due; joined when it is destroyed
// (jobs not yet due are dropped then).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class Worker {
public:
    explicit Worker(const char* name);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs `job` on the worker thread `delayMs` from now (jobs due at the same time run in order).
    void Post(std::function<void()> job, int delayMs = 0);
    // Blocks until no job is queued or running (tests: lets the latency pass without sleeping on a
    // guess). Jobs posted by running jobs count too.
    void WaitIdle();
    // Lets every queued job fall due at once (tests).
    void Hurry();
    void Stop();
    bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Job {
        std::chrono::steady_clock::time_point due;
        unsigned long long order;
        std::function<void()> run;
    };
    void Loop();

    const char* name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Job> jobs_;
    unsigned long long nextOrder_ = 0;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace engine
