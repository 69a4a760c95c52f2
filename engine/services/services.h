// The outside parties of the game, as services of our own: the main-thread dispatcher, the house
// ads network, consent, analytics and game services (sign-in, remote configuration). One Services
// per run, made by the app with the data directory; game code reaches it through Services::Current().
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "engine/core/core.h"
#include "engine/services/ads.h"
#include "engine/services/analytics.h"
#include "engine/services/consent.h"
#include "engine/services/dispatcher.h"
#include "engine/services/game_services.h"
#include "engine/services/house_ads.h"
#include "engine/services/settings.h"
#include "engine/services/worker.h"

namespace engine {

class Services {
public:
    Services(const std::string& dataDir, const ServiceSettings& settings);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The services of this run (null when none were made: the game then shows no ads).
    static Services* Current();
    static void SetCurrent(Services* s);

    MainThreadDispatcher& dispatcher() { return dispatcher_; }
    HouseAds& ads() { return *ads_; }
    HouseConsent& consent() { return *consent_; }
    Analytics& analytics() { return *analytics_; }
    GameServices& gameServices() { return *game_; }
    // The worker of analytics and game services (network work).
    Worker& netWorker() { return *netWorker_; }
    const ServiceSettings& settings() const { return settings_; }
    const std::string& dataDir() const { return dataDir_; }

    // True on the thread that made the services (the game's main thread).
    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Once per frame on the main thread: posted work runs, the ad on screen advances.
    void Tick(double unscaledSeconds);
    // Joins every worker thread (also done by the destructor).
    void Shutdown();

private:
    std::string dataDir_;
    ServiceSettings settings_;
    std::thread::id mainThread_ = std::this_thread::get_id();
    MainThreadDispatcher dispatcher_;
    std::unique_ptr<Worker> netWorker_;
    std::unique_ptr<HouseConsent> consent_;
    std::unique_ptr<HouseAds> ads_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<GameServices> game_;
};

// Runs the services' frame at the start of every frame.
class ServicesSystem : public System {
public:
    ServicesSystem(Engine& engine, Services& services);
    ~ServicesSystem() override;
    void BeginFrame() override;
    int order() const override { return -100; }

private:
    Engine& engine_;
    Services& services_;
};

}  // namespace engine
