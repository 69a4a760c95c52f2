// Where each engine module joins the app. Fill in your module's function; keep the others as they are.
#include "app/platform.h"

#include "app/save_notice.h"
#include "app/screens.h"
#include "engine/audio/audio.h"
#include "engine/core/mesh.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_wrapper.h"
#include "game/level/autopilot.h"
#include "game/level/level_types.h"
#include "game/loading/loading.h"
#include "game/menus/menu_seams.h"
#include "game/menus/progress_store.h"
#include "game/track/track.h"

void StartInput(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)o;
    p.systems.push_back(std::make_unique<engine::InputSystem>(engine));
    // Pointer routing needs this frame's input, so the interface starts with it.
    p.systems.push_back(std::make_unique<engine::UiSystem>(engine));
}

void StartAudio(Platform& p, engine::Engine& engine, const AppOptions& o) {
    engine::AudioSettings s;
    // Headless runs are silent and never depend on a sound card.
    if (o.headless || !p.windowed) s.device = engine::AudioSettings::Device::Null;
    p.systems.push_back(std::make_unique<engine::AudioSystem>(engine, s));
}

void StartPhysics(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)o;
    p.systems.push_back(std::make_unique<engine::PhysicsSystem>(engine));
}

void StartStore(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)o;
    engine::Prefs::Open(p.dataDir);
    p.storeOpen = true;
    ShowSaveNotices(engine);
    // The services read their settings from the data directory; a bad file is named and the
    // defaults stand, so ads and analytics can never stop the game from starting.
    std::string error;
    engine::ServiceSettings settings = engine::ServiceSettings::Load(p.dataDir, &error);
    if (!error.empty()) engine::Log::Error("Services settings: " + error);
    if (settings.offline) {
        engine::Device::SetForcedOffline(true);
        engine::Log::Info("Offline: the services settings say so");
    }
    p.services = std::make_unique<engine::Services>(p.dataDir, settings);
    engine::Services::SetCurrent(p.services.get());
    p.services->ads().openUrl = [](const std::string& url) { engine::Device::OpenURL(url); };
    p.systems.push_back(std::make_unique<engine::ServicesSystem>(engine, *p.services));
    // The player's anti-aliasing choice, unless --aa chose for this run.
    if (engine::Renderer* r = engine::Renderer::Current(); r && !r->isNull() && o.antiAliasing.empty()) {
        engine::AntiAliasing aa = engine::AntiAliasing::Auto;
        if (engine::ParseAntiAliasing(ProgressStore().AntiAliasing(), aa) && aa != engine::AntiAliasing::Auto)
            r->SetAntiAliasing(aa);
    }
}

void StartPlayAids(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)p;
    if (o.autopilot) Autopilot::Attach(engine);
}

namespace {
// An offscreen run has no window to close: it ends once its screenshots are written, unless a
// time or frame limit says otherwise.
bool g_quitAfterScreenshots = false;
}  // namespace

void StartRender(Platform& p, engine::Engine& engine, const AppOptions& o) {
    engine::RenderOptions ro;
    ro.width = o.windowWidth;
    ro.height = o.windowHeight;
    ro.fullscreen = o.fullscreen;
    ro.offscreen = o.offscreen;
    if (!o.antiAliasing.empty()) engine::ParseAntiAliasing(o.antiAliasing, ro.antiAliasing);
    std::string err;
    std::unique_ptr<engine::Renderer> r = engine::Renderer::Create(ro, &err, engine);
    if (!r) {
        if (o.screenshots.empty()) engine::Log::Warning("No window: " + err);
        else engine::Log::Error("No window, so no screenshots: " + err);
        p.systems.push_back(engine::Renderer::CreateNull(ro, engine));
        return;
    }
    for (const auto& s : o.screenshots) engine::Screenshot::Request(s.file, static_cast<float>(s.at));
    g_quitAfterScreenshots = !r->hasWindow() && !o.screenshots.empty() && o.seconds < 0 && o.frames < 0;
    p.windowed = true;
    p.systems.push_back(std::move(r));
    if (!o.screensDir.empty()) p.systems.push_back(std::make_unique<ScreenShots>(engine, o.screensDir));
}

void StartDevice(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)engine;
    engine::Device::Reset();
    engine::Device::SetForcedOffline(o.offline);
    if (o.offline) engine::Log::Info("Offline: no network reachability for this run");
    // Only a player at a window gets a browser; headless and offscreen runs log the open and stop there.
    const engine::Renderer* r = engine::Renderer::Current();
    if (!p.windowed || !r || !r->hasWindow()) engine::Device::SetOpener(engine::Device::NullOpener());
    engine::Device::ApplySleepTimeout();
    // The menus reach the loading scene, the device and the ad facade through these hooks.
    MenuSeams::SetLevelToLoad = [](const std::string& scene) { Loading::LevelToLoad = scene; };
    MenuSeams::OpenUrl = [](const std::string& address) { engine::Device::OpenURL(address); };
    MenuSeams::Quit = [] { engine::Device::Quit(); };
    MenuSeams::SetSleepTimeout = [](int seconds) { engine::Device::SetSleepTimeout(seconds); };
    MenuSeams::ShowRewarded = [](std::function<void()> done) {
        AD_Wrapper* ads = AD_Wrapper::Live();
        if (ads) ads->ShowRewarded(std::move(done));
        return ads != nullptr;
    };
}

void StartMenus(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)p, (void)engine, (void)o;
    MenuSeams::SetAntiAliasing = [](const std::string& mode) {
        engine::AntiAliasing aa;
        engine::Renderer* r = engine::Renderer::Current();
        return r && engine::ParseAntiAliasing(mode, aa) && r->SetAntiAliasing(aa);
    };
    MenuSeams::AntiAliasingInUse = [] {
        engine::Renderer* r = engine::Renderer::Current();
        return std::string(r ? engine::AntiAliasingName(r->antiAliasing()) : "off");
    };
    MenuSeams::SetLevelToLoad = [](const std::string& scene) { Loading::LevelToLoad = scene; };
    MenuSeams::OpenUrl = [](const std::string& address) { engine::Device::OpenURL(address); };
    MenuSeams::Quit = [] { engine::Device::Quit(); };
    MenuSeams::SetSleepTimeout = [](int seconds) { engine::Device::SetSleepTimeout(seconds); };
    MenuSeams::AdFacadeLive = [] { return AD_Wrapper::Live() != nullptr; };
    MenuSeams::ShowInterstitial = [] {
        if (AD_Wrapper* ad = AD_Wrapper::Live()) ad->ShowInterstitial();
    };
    MenuSeams::ShowFakeLoading = [](bool interstitialAtEnd) {
        if (AD_Wrapper* ad = AD_Wrapper::Live()) ad->ShowFakeLoading(interstitialAtEnd);
    };
    MenuSeams::ShowRewarded = [](std::function<void()> done) {
        AD_Wrapper* ad = AD_Wrapper::Live();
        if (ad) ad->ShowRewarded(std::move(done));
        return ad != nullptr;
    };
}

bool QuitRequested(Platform& p, engine::Engine& engine) {
    (void)p, (void)engine;
    if (engine::Input::quitRequested() || engine::Device::quitRequested()) return true;
    return g_quitAfterScreenshots && engine::Screenshot::pendingCount() == 0;
}

void StopPlatform(Platform& p) {
    MenuSeams::Reset();
    while (!p.systems.empty()) p.systems.pop_back();
    // Every worker thread is joined here, before the store closes.
    if (p.services) p.services->Shutdown();
    engine::Services::SetCurrent(nullptr);
    p.services.reset();
    if (p.storeOpen) engine::Prefs::Close();
    p.storeOpen = false;
}
