// The ad objects as the game has them (facade, ad network controller, remote switches) over the
// house services in a scratch data folder, with the services' frame run by the engine, and helpers
// that let the services' latency pass without sleeping on a guess.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/device/device.h"
#include "engine/prefs/prefs.h"
#include "engine/services/services.h"
#include "game/ads/ad_manager.h"
#include "game/ads/ad_wrapper.h"
#include "game/ads/gdpr_and_att.h"
#include "game/ads/google_admob_controller.h"
#include "game/ads/remote_config_handler.h"
#include "tests/support/test_support.h"

namespace ads_test {

using namespace engine;

class FacadeTest : public ::testing::Test {
protected:
    FacadeTest() {
        RegisterCoreTypes();
        RegisterAdsTypes();
        Log::SetStderr(false);
        Device::Reset();
        Device::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
        Device::SetOpener(Device::NullOpener());
        ctx.FreshPrefs();
    }
    ~FacadeTest() override {
        system_.reset();
        services_.reset();
        GoogleAdMobController_Single::Now = nullptr;
        Device::Reset();
        Log::SetStderr(true);
    }

    static ServiceSettings Quick() {
        ServiceSettings s;
        s.latencyMs = 0;
        return s;
    }
    void WriteData(const std::string& name, const std::string& text) { std::ofstream(ctx.dir().File(name)) << text; }
    // The services of this run; made before the ad objects, as the app does.
    Services& StartServices(ServiceSettings s = Quick()) {
        system_.reset();
        services_ = std::make_unique<Services>(ctx.dir().path(), s);
        Services::SetCurrent(services_.get());
        system_ = std::make_unique<ServicesSystem>(ctx.engine(), *services_);
        return *services_;
    }
    // Facade, controller and switches on one object, like the persistent ad object of the splash scene.
    void MakeAds(bool switchesTestMode = false) {
        GameObject& g = ctx.Make("Ads");
        controller = g.AddComponent<GoogleAdMobController_Single>();
        controller->interstitialAd_ID_Android = "house-interstitial";
        controller->_rewarded_VideoAd_ID_Android = "house-rewarded";
        switches = &ctx.Add<RemoteConfigHandler>(g);
        switches->isTestMode = switchesTestMode;
        facade = g.AddComponent<AD_Wrapper>();
    }
    // Frames until the services are quiet: every worker job done and every posted action run.
    void Settle(int maxFrames = 40) {
        for (int i = 0; i < maxFrames; ++i) {
            services_->ads().worker().Hurry();
            services_->ads().worker().WaitIdle();
            services_->netWorker().Hurry();
            services_->netWorker().WaitIdle();
            if (services_->dispatcher().pending() == 0 && i > 0) return;
            ctx.Frame();
        }
    }
    // The SDK started and the first ads preloaded, as after the consent step.
    void StartAds() {
        facade->InitializeADS();
        Settle();
        ASSERT_TRUE(facade->adsInitialized);
    }
    // Info lines the controller and facade wrote, in order, from `from` on.
    std::vector<std::string> Lines(size_t from = 0) const {
        std::vector<std::string> out;
        const auto& lines = ctx.log().lines();
        for (size_t i = from; i < lines.size(); ++i) out.push_back(lines[i].text);
        return out;
    }
    size_t Mark() const { return ctx.log().lines().size(); }
    int Count(const std::string& line) const {
        auto l = Lines();
        return static_cast<int>(std::count(l.begin(), l.end(), line));
    }
    // The full-screen ad on the screen watched for `seconds`, then closed.
    void WatchAndClose(double seconds) {
        ASSERT_TRUE(services_->ads().presenting());
        services_->ads().Advance(seconds);
        ASSERT_TRUE(services_->ads().Close());
        Settle();
    }

    mutable test::TestContext ctx;
    GoogleAdMobController_Single* controller = nullptr;
    RemoteConfigHandler* switches = nullptr;
    AD_Wrapper* facade = nullptr;
    std::unique_ptr<Services> services_;
    std::unique_ptr<ServicesSystem> system_;
};

}  // namespace ads_test
