// The main-thread queue, the worker's order and the services settings file.
#include <atomic>
#include <thread>

#include "tests/engine/services/services_fixture.h"

namespace services_test {
namespace {

// Covers the two ways work moves between threads, and the reading of the settings file. The
// dispatcher collects work from any thread and runs it on the thread that calls RunPending, while
// the worker runs jobs on a thread of its own, ordered by due time. Both take closures that
// capture test locals by reference, so the tests drain, join or stop before those locals are read
// or go away.
TEST(Dispatcher, RunsPostedWorkInOrderAndLeavesWorkPostedMeanwhileForTheNextRun) {
    MainThreadDispatcher d;
    std::vector<int> ran;
    d.Post([&] {
        ran.push_back(1);
        d.Post([&] { ran.push_back(3); });
    });
    d.Post([&] { ran.push_back(2); });
    // The first job posts a third while the run is under way. The run still counts 2 and leaves 1
    // pending, so work that keeps posting itself cannot hold the main thread in one call.
    EXPECT_EQ(d.RunPending(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.pending(), 1u);
    d.RunPending();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(Dispatcher, WorkPostedFromOtherThreadsAllArrives) {
    MainThreadDispatcher d;
    std::atomic<int> sum{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) d.Post([&] { ++sum; });
        });
    // All posts must be in the queue before the single RunPending below: 4 threads with 100 posts
    // each give 400.
    for (auto& t : threads) t.join();
    d.RunPending();
    EXPECT_EQ(sum.load(), 400);
}

TEST(Worker, RunsJobsByDueTimeThenByOrderOffTheCallingThread) {
    Worker w("test");
    std::mutex m;
    std::vector<int> ran;
    std::thread::id main = std::this_thread::get_id();
    bool offMain = true;
    auto note = [&](int i) {
        std::lock_guard<std::mutex> lock(m);
        ran.push_back(i);
        offMain = offMain && std::this_thread::get_id() != main;
    };
    // Posted first but with a delay of 40, so it falls due after the two jobs without a delay,
    // which keep their posting order.
    w.Post([&] { note(3); }, 40);
    w.Post([&] { note(1); });
    w.Post([&] { note(2); });
    // Has to wait for the delayed job as well, since 3 is expected in the list.
    w.WaitIdle();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(offMain);
}

TEST(Worker, StopJoinsAndDropsJobsNotYetDue) {
    std::atomic<bool> ran{false};
    {
        Worker w("test");
        // The delay is far longer than the test should take, so Stop must drop the job rather than
        // wait for it.
        w.Post([&] { ran = true; }, 60000);
        w.Stop();
        // A post after Stop is accepted without effect, and its job never runs.
        w.Post([&] { ran = true; });
    }
    // Read after the block has destroyed the worker, so no job can still change the flag.
    EXPECT_FALSE(ran.load());
}

TEST(ServiceSettingsFile, ReadsEveryValueAndNamesTheFileAndKeyOfABadOne) {
    std::string err;
    ServiceSettings s = ServiceSettings::FromJsonText(
        R"({"fillRate": 0.25, "latencyMs": 10, "failLoads": true, "offline": true, "rewardedSeconds": 3,
            "remoteConfigUrl": "http://127.0.0.1:9/rc"})",
        "services.json", &err);
    EXPECT_EQ(err, "");
    EXPECT_DOUBLE_EQ(s.fillRate, 0.25);
    EXPECT_EQ(s.latencyMs, 10);
    EXPECT_TRUE(s.failLoads);
    EXPECT_TRUE(s.offline);
    EXPECT_DOUBLE_EQ(s.rewardedSeconds, 3.0);
    EXPECT_EQ(s.remoteConfigUrl, "http://127.0.0.1:9/rc");

    struct Case {
        const char* text;
        const char* expectInError;
    };
    // The first case has the right type but lies out of range, and gets the same message as a
    // wrong type. The number 1 is not taken as true.
    const Case cases[] = {
        {R"({"fillRate": 2})", "\"fillRate\" must be a number"},
        {R"({"latencyMs": "slow"})", "\"latencyMs\" must be a number"},
        {R"({"failLoads": 1})", "\"failLoads\" must be true or false"},
        {R"({"remoteConfigUrl": "file:///etc/passwd"})", "is not an http:// or https:// address"},
        {R"([1, 2])", "not a JSON object"},
        {"{not json", "not a JSON object"},
    };
    for (const Case& c : cases) {
        std::string e;
        ServiceSettings bad = ServiceSettings::FromJsonText(c.text, "/data/services.json", &e);
        EXPECT_NE(e.find("/data/services.json"), std::string::npos) << c.text;
        EXPECT_NE(e.find(c.expectInError), std::string::npos) << c.text << " -> " << e;
        // The bad value keeps its default.
        EXPECT_DOUBLE_EQ(bad.fillRate, 1.0) << c.text;
        // The value 1 given for this key in one of the cases must not switch it on.
        EXPECT_FALSE(bad.failLoads) << c.text;
        EXPECT_EQ(bad.remoteConfigUrl, "") << c.text;
    }
}

}  // namespace
}  // namespace services_test
