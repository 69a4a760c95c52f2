// Analytics: events kept in SQLite across launches under one anonymous install id, refused names,
// and the upload of batches to an endpoint on the loopback address.
#include <httplib.h>

#include "tests/engine/services/services_fixture.h"

namespace services_test {
namespace {

// Runs the analytics service through the fixture: events are logged, the services are rebuilt with
// Make over the same directory, and the tests look at what the new instance still knows.
// Asynchronous answers come through the main-thread queue, so Settle on the net worker has to run
// before the captured locals are read. The upload test starts a real HTTP server on a loopback
// port, whose handler shares the list of bodies with the test thread under a mutex.
TEST_F(ServicesTest, EventsAndTheInstallIdOutliveTheRun) {
    Make();
    std::string id = services->analytics().installId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(services->analytics().LogEvent("App_First_Install"));
    EXPECT_FALSE(services->analytics().LogEvent("bad name; DROP TABLE events"));
    EXPECT_FALSE(services->analytics().LogEvent(""));
    // The new instance can know the id and the event only from disk. If either refused name had
    // been stored, the count below would be more than 1.
    Make();
    EXPECT_EQ(services->analytics().installId(), id);
    auto events = services->analytics().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "App_First_Install");
    EXPECT_FALSE(events[0].uploaded);

    // Starts at a value other than the expected one, so a check that never answers cannot pass.
    DependencyStatus status = DependencyStatus::UnavailableOther;
    bool done = false;
    services->analytics().CheckAndFixDependenciesAsync([&](DependencyStatus s) {
        status = s;
        done = true;
    });
    // The check runs on a worker; its answer comes through the main-thread queue.
    Settle(services->netWorker());
    EXPECT_TRUE(done);
    EXPECT_EQ(status, DependencyStatus::Available);
}

TEST_F(ServicesTest, ADamagedStoreIsPutAsideAndANewOneStarts) {
    // Must be written before Make, so that the service meets the damaged file when it opens its
    // store.
    WriteFile(Analytics::kFileName, "this is not a database, just text long enough to look like a header.....");
    Make();
    EXPECT_TRUE(services->analytics().LogEvent("Level_Start"));
    EXPECT_EQ(services->analytics().Events().size(), 1u);
    bool aside = false;
    // The rfind call with position 0 tests for a prefix, which leaves whatever follows the dash
    // free.
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        aside = aside || e.path().filename().string().rfind("analytics.db.damaged-", 0) == 0;
    EXPECT_TRUE(aside);
}

TEST_F(ServicesTest, UploadsGoInBatchesToTheEndpointAndNothingGoesWithoutOne) {
    httplib::Server server;
    std::mutex m;
    std::vector<Json> bodies;
    server.Post("/events", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(m);
        bodies.push_back(Json::parse(req.body));
        res.set_content("{}", "application/json");
    });
    // Binding first yields the port the system picked, which the upload address below needs.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });

    auto upload = [&]() {
        // Neither -2 nor "unset" is an answer expected below, so a callback that never ran shows
        // up in the compared pair too.
        int sent = -2;
        std::string error = "unset";
        bool done = false;
        services->analytics().UploadAsync([&](int n, std::string e) {
            sent = n;
            error = e;
            done = true;
        });
        Settle(services->netWorker());
        EXPECT_TRUE(done);
        return std::make_pair(sent, error);
    };

    Make();
    services->analytics().LogEvent("A");
    // With no address set, the answer is 0 sent and no error, and A stays waiting for a later
    // upload.
    EXPECT_EQ(upload(), std::make_pair(0, std::string()));
    EXPECT_TRUE(bodies.empty());

    ServiceSettings s = Quick();
    s.analyticsUploadUrl = "http://127.0.0.1:" + std::to_string(port) + "/events";
    // Three events wait by then, A from the earlier instance plus B and C, so a batch size of 2
    // gives two posts: A with B, then C alone.
    s.analyticsBatchSize = 2;
    Make(s);
    services->analytics().LogEvent("B");
    services->analytics().LogEvent("C");
    EXPECT_EQ(upload(), std::make_pair(3, std::string()));
    {
        std::lock_guard<std::mutex> lock(m);
        ASSERT_EQ(bodies.size(), 2u);
        EXPECT_EQ(bodies[0]["installId"], services->analytics().installId());
        EXPECT_EQ(bodies[0]["events"].size(), 2u);
        EXPECT_EQ(bodies[0]["events"][0]["name"], "A");
        EXPECT_EQ(bodies[1]["events"][0]["name"], "C");
        for (const Json& b : bodies) EXPECT_EQ(b.size(), 2u) << "no more than the id and the events: " << b.dump();
    }
    for (const auto& e : services->analytics().Events()) EXPECT_TRUE(e.uploaded) << e.name;
    EXPECT_EQ(upload(), std::make_pair(0, std::string())) << "nothing is sent twice";
    // The listening call returns only once the server is stopped, so stop has to come before join.
    server.stop();
    t.join();
}

}  // namespace
}  // namespace services_test
