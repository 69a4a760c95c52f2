// A load's batches of independent jobs (parsing a file's elements, checking runs of objects, building
// ground chunks and track meshes) shared out over a few threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace engine {

// Threads worth starting for one batch (this thread included): the cores this process may run on (a
// process held to a few cores gains nothing from more), at most eight.
inline size_t LoadWorkerCount() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::clamp<size_t>(static_cast<size_t>(CPU_COUNT(&set)), 1, 8);
#endif
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

// Calls `job(state, k)` once for every k below `count`, on this thread and on up to LoadWorkerCount() - 1
// more (never more threads than jobs), each thread with a `State` of its own, and returns when all are
// done. When no more threads can be had, the ones started and this one share the jobs.
template <class State, class Job>
void RunBatchWith(size_t count, Job&& job) {
    if (count == 0) return;
    std::atomic<size_t> next{0};
    auto work = [&] {
        State state{};
        for (size_t k; (k = next.fetch_add(1)) < count;) job(state, k);
    };
    const size_t helpers = std::min(LoadWorkerCount(), count) - 1;
    std::vector<std::thread> threads;
    try {
        threads.reserve(helpers);
        for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& t : threads) t.join();
}

// The same for jobs that need nothing kept between them: `job(k)`.
template <class Job>
void RunBatch(size_t count, Job&& job) {
    struct None {};
    RunBatchWith<None>(count, [&job](None&, size_t k) { job(k); });
}

}  // namespace engine
