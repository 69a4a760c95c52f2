// Device services: which addresses are opened and as what, the opener seam, quitting, reachability
// from interface facts, and the screen sleep timeout on a real (dummy-driver) SDL video subsystem.
#include "engine/device/device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "network_interfaces.h"

namespace {

using namespace engine;
using device_detail::InterfaceInfo;

// Device keeps its state in static members, so the fixture resets it on both sides of a test:
// before, so nothing left by earlier code counts, and after, so nothing set here leaks on.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device::Reset();
        // The opener stands in for the system's own: it records what it is asked to open and
        // launches nothing. It captures this, so it must not be called once the fixture is gone.
        Device::SetOpener([this](const std::string& target) {
            opened.push_back(target);
            return openerSucceeds;
        });
        // Many tests provoke errors on purpose, so they are kept off the console; the capture
        // below still receives them.
        Log::SetStderr(false);
    }
    void TearDown() override {
        Device::Reset();
        Log::SetStderr(true);
    }
    std::vector<std::string> opened;
    // Read at each call of the opener, so a test can change it after SetUp has installed the
    // lambda.
    bool openerSucceeds = true;
    Log::Capture log;
};

struct RefusedCase {
    const char* address;
    const char* because;  // part of the logged reason
};

TEST_F(DeviceTest, RefusedAddressesNeverReachTheOpenerAndAreLoggedAsErrors) {
    // Several addresses break more than one rule, and the expected reason pins which check answers
    // first. "javascript:alert(1)" is refused for its '(' and only "javascript:void", with no such
    // character, gets as far as the scheme. In "$(id)" the first bad character, '$', is the one
    // named. A raw '&' is refused even in an ordinary query.
    const RefusedCase cases[] = {
        {"file:///etc/passwd", "only http, https and market"},
        {"FILE:///home/player/prefs.db", "only http, https and market"},
        {"javascript:alert(1)", "shell metacharacter '('"},
        {"javascript:void", "only http, https and market"},
        {"mailto:someone@example.com", "only http, https and market"},
        {"ftp://example.com/file", "only http, https and market"},
        {"intent://scan/#Intent", "only http, https and market"},
        {"https://example.com/;reboot", "shell metacharacter ';'"},
        {"https://example.com/$(id)", "shell metacharacter '$'"},
        {"https://example.com/`id`", "shell metacharacter '`'"},
        {"https://example.com/a|b", "shell metacharacter '|'"},
        {"https://example.com/?a=1&b=2", "shell metacharacter '&'"},
        {"https://example.com/>out", "shell metacharacter '>'"},
        {"https://example.com/\"x\"", "shell metacharacter '\"'"},
        {"https://example.com/ x", "a space"},
        {"https://example.com/\nfile:///etc/passwd", "control character"},
        {"https://example.com/\x7f", "control character"},
        {"https://exämple.com/", "non-ASCII"},
        {"https://", "no host"},
        {"https:example.com", "starts https://"},
        {"market:details?id=x", "starts market://"},
        {"market://launch?id=x", "no store page \"launch\""},
        {"example.com", "no scheme"},
        {":nothing", "no scheme"},
        {"", "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Cleared per case, so the count of one below belongs to this address alone.
        log.Clear();
        EXPECT_FALSE(Device::OpenURL(c.address));
        // An assertion rather than an expectation, because the lines below index the first entry.
        // A failure here ends the whole test, not just this case.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(log.lines()[0].text.rfind("Open refused: ", 0), 0u) << log.lines()[0].text;
        EXPECT_NE(log.lines()[0].text.find(c.because), std::string::npos) << log.lines()[0].text;
        // Control characters never reach the log as they are.
        EXPECT_EQ(log.lines()[0].text.find('\n'), std::string::npos);
    }
    // The list is not cleared between cases, so this one check covers the whole table.
    EXPECT_TRUE(opened.empty());
}

TEST_F(DeviceTest, WebAndStoreAddressesOpenAsTheirWebPages) {
    // Pairs of the address asked for and the target the opener must get. Web addresses pass
    // through unchanged, even an upper-case scheme. Store addresses are rewritten: details and dev
    // go under store/apps/, search directly under store/, and the query is carried over as it is,
    // even with an empty id or none at all.
    const std::pair<const char*, const char*> cases[] = {
        {"https://play.google.com/store/apps/details?id=com.korvane.rail",
         "https://play.google.com/store/apps/details?id=com.korvane.rail"},
        {"http://example.com", "http://example.com"},
        {"HTTPS://example.com/privacy#top", "HTTPS://example.com/privacy#top"},
        {"https://example.com/a%20b?q=x%26y", "https://example.com/a%20b?q=x%26y"},
        {"market://details?id=com.korvane.rail", "https://play.google.com/store/apps/details?id=com.korvane.rail"},
        {"market://details?id=", "https://play.google.com/store/apps/details?id="},
        {"market://dev?id=5700313618786177705", "https://play.google.com/store/apps/dev?id=5700313618786177705"},
        {"market://search?q=pub:Korvane", "https://play.google.com/store/search?q=pub:Korvane"},
        {"market://details", "https://play.google.com/store/apps/details"},
    };
    for (const auto& [address, target] : cases) {
        SCOPED_TRACE(address);
        opened.clear();
        log.Clear();
        EXPECT_TRUE(Device::OpenURL(address));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], target);
        // The log names the rewritten target, so a market address appears there as its web page.
        EXPECT_TRUE(log.Contains(LogLevel::Info, std::string("Open ") + target));
    }
}

TEST_F(DeviceTest, AnOpenerThatFailsMakesTheOpenFail) {
    openerSucceeds = false;
    // The opener's false becomes the result of OpenURL, and the address still reached it exactly
    // once.
    EXPECT_FALSE(Device::OpenURL("https://example.com"));
    EXPECT_EQ(opened.size(), 1u);
    // The null opener reports success without recording anything, so the count staying at 1 shows
    // that it replaced the fixture's opener.
    Device::SetOpener(Device::NullOpener());
    EXPECT_TRUE(Device::OpenURL("https://example.com"));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(DeviceTest, QuitIsARequestTheRunReads) {
    EXPECT_FALSE(Device::quitRequested());
    Device::Quit();
    EXPECT_TRUE(Device::quitRequested());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Quit requested"));
    Device::ClearQuit();
    EXPECT_FALSE(Device::quitRequested());
}

// Builds one interface for the tables below, up and running unless told otherwise. Loopback
// follows from the exact name "lo"; the conversion to a string makes that a comparison of text and
// not of pointers.
InterfaceInfo If(const char* name, std::vector<std::string> addresses, bool up = true, bool running = true) {
    InterfaceInfo i;
    i.name = name;
    i.up = up;
    i.running = running;
    i.loopback = std::string(name) == "lo";
    i.addresses = std::move(addresses);
    return i;
}

TEST(Reachability, FromInterfaceFacts) {
    using R = NetworkReachability;
    const InterfaceInfo lo = If("lo", {"127.0.0.1", "::1"});
    struct Case {
        const char* what;
        std::vector<InterfaceInfo> interfaces;
        R expected;
    };
    // An interface counts only if it is up, running, not loopback and has a routable address;
    // failing one of these is enough to drop it. When mobile data and wifi both count, the local
    // network wins, though mobile data is listed first.
    const Case cases[] = {
        {"no interfaces", {}, R::NotReachable},
        {"loopback only", {lo}, R::NotReachable},
        {"ethernet with an address", {lo, If("eth0", {"192.0.2.2", "fe80::1"})}, R::ReachableViaLocalAreaNetwork},
        {"wifi with a global IPv6 address only", {If("wlan0", {"2001:db8::5"})}, R::ReachableViaLocalAreaNetwork},
        {"interface down", {lo, If("eth0", {"192.0.2.2"}, false, false)}, R::NotReachable},
        {"up but no carrier", {lo, If("eth0", {"192.0.2.2"}, true, false)}, R::NotReachable},
        {"up without an address", {lo, If("eth0", {})}, R::NotReachable},
        {"link-local addresses only", {lo, If("eth0", {"169.254.3.4", "fe80::fc:ff:fe00:1"})}, R::NotReachable},
        {"mobile data", {lo, If("rmnet0", {"10.20.30.40"})}, R::ReachableViaCarrierDataNetwork},
        {"mobile data and wifi",
         {If("wwan0", {"10.0.0.5"}), If("wlan0", {"192.168.1.7"})},
         R::ReachableViaLocalAreaNetwork},
    };
    for (const auto& c : cases) EXPECT_EQ(device_detail::Classify(c.interfaces), c.expected) << c.what;
}

TEST(Reachability, RoutableAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"192.0.2.2", true},    {"10.0.0.1", true}, {"127.0.0.1", false},  {"127.8.9.1", false},
        {"169.254.1.1", false}, {"0.0.0.0", false}, {"2001:db8::1", true}, {"fd00::2", true},
        {"::1", false},         {"::", false},      {"fe80::1", false},    {"not an address", false},
    };
    for (const auto& [a, routable] : cases) EXPECT_EQ(device_detail::RoutableAddress(a), routable) << a;
}

TEST_F(DeviceTest, TheMachineIsReadAndOfflineIsForced) {
    auto interfaces = device_detail::ReadInterfaces();
    // Every Linux network namespace has its loopback interface.
    bool sawLoopback = false;
    for (const auto& i : interfaces)
        if (i.loopback) {
            sawLoopback = true;
            EXPECT_TRUE(i.up);
        }
    EXPECT_TRUE(sawLoopback);
    // The expected value is worked out from the machine's own interfaces, so the test holds on
    // hosts with and without a network. It relies on them not changing between the two reads.
    EXPECT_EQ(Device::internetReachability(), device_detail::Classify(interfaces));
    Device::SetForcedOffline(true);
    EXPECT_TRUE(Device::forcedOffline());
    EXPECT_EQ(Device::internetReachability(), NetworkReachability::NotReachable);
    // Lifting the override brings the real reading back; it is not left stuck at unreachable.
    Device::SetForcedOffline(false);
    EXPECT_EQ(Device::internetReachability(), device_detail::Classify(interfaces));
}

TEST_F(DeviceTest, SleepTimeoutHoldsTheScreensaverOffOnlyForNeverSleep) {
    // Without video the value is kept and applied once a window system exists.
    Device::SetSleepTimeout(Device::kNeverSleep);
    EXPECT_EQ(Device::sleepTimeout(), Device::kNeverSleep);

    // SDL chooses its video driver during initialisation, so the hint has to come first. The dummy
    // driver needs no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL can start with the screensaver disabled, so it is enabled first; the false below then
    // comes from ApplySleepTimeout.
    SDL_EnableScreenSaver();
    Device::ApplySleepTimeout();
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    // Each row starts from the state the row before left, so the screensaver is switched on and
    // off again both ways. A finite timeout such as 30 leaves it on, just as the system setting
    // does.
    const std::pair<int, bool> cases[] = {
        {Device::kSystemSetting, true}, {Device::kNeverSleep, false}, {30, true}, {Device::kNeverSleep, false}};
    for (const auto& [timeout, screensaver] : cases) {
        // With video running, setting the value takes effect at once, with no further call to
        // ApplySleepTimeout.
        Device::SetSleepTimeout(timeout);
        EXPECT_EQ(Device::sleepTimeout(), timeout);
        EXPECT_EQ(SDL_IsScreenSaverEnabled() == SDL_TRUE, screensaver) << timeout;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
