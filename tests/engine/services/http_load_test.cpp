// The HTTP client (cpp-httplib, which starts OpenSSL as it loads) is opened with the first request,
// not at start-up: a program that links only the services has none of it mapped until then. This
// program links no cpp-httplib of its own, so the mappings it sees are the services' doing.
#include <filesystem>
#include <fstream>

#include "tests/engine/services/services_fixture.h"

namespace services_test {
namespace {

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos) return true;
    return false;
}

using HttpLoadTest = ServicesTest;

TEST_F(HttpLoadTest, TheClientAndOpenSslLoadWithTheFirstRequestOnly) {
    Make();
    ServiceError local = std::string("not called");
    services->gameServices().FetchConfigsAsync([&](ServiceError e) { local = e; });
    Settle(services->netWorker());
    EXPECT_FALSE(local) << "no address: the local file answers";
    services->analytics().LogEvent("Launch");
    for (const char* lib : {"libcpp-httplib", "libssl", "libcrypto", "korvane-http"})
        EXPECT_FALSE(Mapped(lib)) << lib << " is loaded before any request";

    ServiceSettings s = Quick();
    s.remoteConfigUrl = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/rc";
    s.remoteTimeoutMs = 100;
    std::filesystem::remove(dir.File("remote_config.cache.json"));  // so that the failure is told
    Make(s);
    ServiceError refused = std::string("not called");
    services->gameServices().FetchConfigsAsync([&](ServiceError e) { refused = e; });
    Settle(services->netWorker());
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find(s.remoteConfigUrl + ": Connection"), std::string::npos) << *refused;
    EXPECT_TRUE(Mapped("korvane-http")) << "the request went through the module";
    EXPECT_TRUE(Mapped("libcpp-httplib"));
}

}  // namespace
}  // namespace services_test
