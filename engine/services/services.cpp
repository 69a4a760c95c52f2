// The services of one run and their frame.
#include "engine/services/services.h"

namespace engine {

namespace {
Services* g_current = nullptr;
}

Services* Services::Current() { return g_current; }
void Services::SetCurrent(Services* s) { g_current = s; }

Services::Services(const std::string& dataDir, const ServiceSettings& settings)
    : dataDir_(dataDir), settings_(settings), netWorker_(std::make_unique<Worker>("services-net")) {
    // Consent comes before the ads, which keep a pointer to it. Members are destroyed in reverse
    // order, so the ads also go first.
    consent_ = std::make_unique<HouseConsent>(dataDir_, settings_, dispatcher_);
    ads_ = std::make_unique<HouseAds>(settings_, dispatcher_, consent_.get());
    analytics_ = std::make_unique<Analytics>(dataDir_, settings_, dispatcher_, *netWorker_);
    game_ = std::make_unique<GameServices>(dataDir_, settings_, dispatcher_, *netWorker_);
}

Services::~Services() {
    Shutdown();
    // Leaves the pointer alone if another Services has become current.
    if (g_current == this) g_current = nullptr;
}

void Services::Tick(double unscaledSeconds) {
    // Posted work runs first, so an ad it presents is already advanced by this frame's time.
    dispatcher_.RunPending();
    ads_->Advance(unscaledSeconds);
}

// The workers stop before the queue is cleared, because their tasks can still post to it. The
// destructor calls this again.
void Services::Shutdown() {
    if (ads_) ads_->worker().Stop();
    if (netWorker_) netWorker_->Stop();
    dispatcher_.Clear();
}

ServicesSystem::ServicesSystem(Engine& engine, Services& services) : engine_(engine), services_(services) {
    engine_.AddSystem(this);
}

ServicesSystem::~ServicesSystem() { engine_.RemoveSystem(this); }

void ServicesSystem::BeginFrame() { services_.Tick(engine_.unscaledDeltaTime()); }

}  // namespace engine
