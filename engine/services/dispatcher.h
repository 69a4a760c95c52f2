// The main-thread dispatcher: work posted from any thread runs on the main thread, in the order it
// was posted, when the frame next runs the queue.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadDispatcher {
public:
    // Thread-safe.
    void Post(std::function<void()> action);
    // Runs what was queued before the call (work posted while it runs waits for the next call).
    // Returns how many actions ran.
    size_t RunPending();
    size_t pending() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace engine
