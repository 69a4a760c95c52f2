// Remote configuration over HTTP from a real server on the loopback address (good, malformed, slow,
// 500, refused), the last good values standing in when a fetch fails, and the local file "server".
#include <httplib.h>

#include "tests/engine/services/services_fixture.h"

namespace services_test {
namespace {

// Fetches the services' configuration from an in-process HTTP server whose handlers each give one
// fixed kind of answer. The constructor registers the handlers, binds a loopback port and then
// starts the listening thread, so addresses can be built as soon as a test body runs. Fetching
// builds new services or reuses the current ones, then pumps the worker and the main-thread queue
// until the callback has run. The scratch directory outlives each services object, which is how a
// cache written by one fetch can serve the next. The sign-in test needs no server and relies on
// the same directory to keep its id.
class RemoteConfigTest : public ServicesTest {
protected:
    RemoteConfigTest() {
        server.Get("/good", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"BannerAd": false, "MrecAd": true})", "application/json");
        });
        server.Get("/wrapped", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"configs": {"settings": {"AppOpenAd": false}}})", "application/json");
        });
        server.Get("/malformed", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"BannerAd\": fal", "application/json");
        });
        server.Get("/array", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[true]", "application/json");
        });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Three times the 100 ms timeout that Fetch sets, so the client gives up while
            // reading.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content(R"({"BannerAd": true})", "application/json");
        });
        server.Get("/500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        // The system picks a free port, so runs side by side do not collide. Binding before the
        // thread starts means the port is stored before a test asks for an address.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~RemoteConfigTest() override {
        server.stop();
        // Stopping makes the listen call return, so the join can finish. Destroying a thread that
        // is still joinable would end the whole program.
        thread.join();
    }
    std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
    ServiceError Fetch(const std::string& url) {
        ServiceSettings s = Quick();
        s.remoteConfigUrl = url;
        s.remoteTimeoutMs = 100;
        Make(s);
        return FetchAgain();
    }
    ServiceError FetchAgain() {
        // Starts as an error, since an empty value means success: a callback that never runs then
        // shows up as a failure. The callback writes to this local by reference, so the queues
        // must settle before returning.
        ServiceError result = std::string("not called");
        services->gameServices().FetchConfigsAsync([&](ServiceError e) { result = e; });
        Settle(services->netWorker());
        return result;
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
};

TEST_F(RemoteConfigTest, AGoodAnswerReplacesTheConfigurationAndTellsTheListeners) {
    ServiceSettings s = Quick();
    s.remoteConfigUrl = Url("/good");
    Make(s);
    std::vector<ConfigOrigin> heard;
    // The listener belongs to this services object. Fetch would build a new one and lose it, hence
    // Make and FetchAgain here.
    services->gameServices().SubscribeFetchCompleted([&](ConfigOrigin o) { heard.push_back(o); });
    EXPECT_FALSE(FetchAgain());
    EXPECT_EQ(heard, (std::vector<ConfigOrigin>{ConfigOrigin::Remote}));
    EXPECT_TRUE(services->gameServices().HasKey("BannerAd"));
    // The fallback is the opposite of the served value, so false can only come from the
    // configuration.
    EXPECT_FALSE(services->gameServices().GetBool("BannerAd", true));
    EXPECT_TRUE(services->gameServices().GetBool("MrecAd"));
    EXPECT_FALSE(services->gameServices().HasKey("MRECAd"));

    // Values nested under configs and settings are read as if they stood at the top level.
    EXPECT_FALSE(Fetch(Url("/wrapped")));
    EXPECT_FALSE(services->gameServices().GetBool("AppOpenAd", true));
}

TEST_F(RemoteConfigTest, EveryFailureIsReportedAndFallsBackToTheLastGoodValues) {
    struct Case {
        const char* name;
        std::string url;
        const char* expect;
    };
    const Case cases[] = {
        {"malformed", Url("/malformed"), "is not JSON"},
        {"not an object", Url("/array"), "is not a JSON object of keys and values"},
        {"slow", Url("/slow"), "Read"},
        {"500", Url("/500"), "HTTP status 500"},
        {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/rc", "Connection"},
    };
    for (const Case& c : cases) {
        // The previous case ended with a good fetch that left a cache. Without removing it, this
        // failure would be covered up and no error returned.
        std::filesystem::remove(dir.File("remote_config.cache.json"));
        ServiceError e = Fetch(c.url);
        ASSERT_TRUE(e) << c.name;
        EXPECT_NE(e->find(c.expect), std::string::npos) << c.name << ": " << *e;
        EXPECT_NE(e->find(c.url), std::string::npos) << c.name << ": the error names the address";
        EXPECT_FALSE(services->gameServices().HasKey("BannerAd")) << c.name;

        // With values cached by a good fetch, the failing one stands on them.
        ASSERT_FALSE(Fetch(Url("/good"))) << c.name;
        // The same failure now counts as success; the origin and the error log are what still tell
        // it apart from a fresh answer.
        ServiceError again = Fetch(c.url);
        EXPECT_FALSE(again) << c.name;
        EXPECT_EQ(services->gameServices().origin(), ConfigOrigin::Cached) << c.name;
        EXPECT_FALSE(services->gameServices().GetBool("BannerAd", true)) << c.name;
        EXPECT_TRUE(log.Contains(LogLevel::Error,
                                 *e + "; using the last good values from " + dir.File("remote_config.cache.json")))
            << c.name;
    }
}

TEST_F(RemoteConfigTest, WithoutAnAddressTheLocalFileIsTheServer) {
    Make();
    EXPECT_FALSE(FetchAgain()) << "no file: a server with nothing set";
    EXPECT_FALSE(services->gameServices().HasKey("BannerAd"));
    WriteFile("remote_config.json", R"({"InterstitialAd": false, "RewardedAd": "1"})");
    Make();
    EXPECT_FALSE(FetchAgain());
    EXPECT_FALSE(services->gameServices().GetBool("InterstitialAd", true));
    // The file holds the string "1", which reads as true.
    EXPECT_TRUE(services->gameServices().GetBool("RewardedAd"));
    WriteFile("remote_config.json", "{broken");
    Make();
    ServiceError e = FetchAgain();
    EXPECT_FALSE(e) << "the cache of the good file stands in";
    EXPECT_EQ(services->gameServices().origin(), ConfigOrigin::Cached);
}

TEST_F(ServicesTest, SignInKeepsOneAnonymousIdAndNeedsTheNetwork) {
    Make();
    ServiceError r = std::string("not called");
    services->gameServices().SignInAnonymouslyAsync([&](ServiceError e) { r = e; });
    Settle(services->netWorker());
    EXPECT_FALSE(r);
    std::string id = services->gameServices().playerId();
    EXPECT_EQ(id.size(), 32u);
    // New services on the same directory: the id can match only if the first sign-in left it
    // there.
    Make();
    services->gameServices().SignInAnonymouslyAsync([&](ServiceError e) { r = e; });
    Settle(services->netWorker());
    EXPECT_EQ(services->gameServices().playerId(), id);

    ServiceSettings off = Quick();
    off.offline = true;
    Make(off);
    services->gameServices().SignInAnonymouslyAsync([&](ServiceError e) { r = e; });
    Settle(services->netWorker());
    EXPECT_TRUE(r);
    EXPECT_FALSE(services->gameServices().isSignedIn());
}

}  // namespace
}  // namespace services_test
