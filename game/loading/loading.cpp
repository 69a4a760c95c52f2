// XMLMenu, Loading and FakeLoading: the splash hand-over, the loading scene's held background load
// and the timed overlay with its ad calls (skipped when no ad facade is registered).
#include "game/loading/loading.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

using namespace engine;

namespace {

// An empty handle is skipped, and the amount is held to 0..1, so a caller may pass a counter that
// has run past full.
void SetFill(const Handle<Image>& image, float amount) {
    if (Image* i = image.Get()) i->fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

// The shortest text that reads back as the same float ("0.9", "0.91", "1").
std::string FloatText(float v) {
    char buf[32];
    // to_chars writes no terminating zero, so the string is built from the range it filled. 32
    // characters are enough for any float in its shortest form.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Null comes back already logged under the caller's name, so callers just stop.
SceneManager* Scenes(const char* who) {
    SceneManager* sm = SceneManager::TryGet();
    if (!sm) Log::Error(std::string(who) + ": no scene manager");
    return sm;
}

}  // namespace

// ---------------------------------------------------------------- XMLMenu

void XMLMenu::Start() { StartRoutine(CloseSplashscreen()); }

Routine XMLMenu::CloseSplashscreen() {
    co_await WaitForSeconds{3.0f};
    if (SceneManager* sm = Scenes("XMLMenu")) sm->LoadScene(1, LoadSceneMode::Single);
}

// Start does not run this one; the operation registered under the same name does, for a hand-over
// after 0.1 s instead of 3 s.
Routine XMLMenu::CallClosebutton() {
    co_await WaitForSeconds{0.1f};
    if (SceneManager* sm = Scenes("XMLMenu")) sm->LoadScene(1, LoadSceneMode::Single);
}

// ---------------------------------------------------------------- Loading

void Loading::Start() {
    SceneManager* sm = Scenes("Loading");
    if (!sm) return;
    AsyncLoader = sm->LoadSceneAsync(LevelToLoad, LoadSceneMode::Single);
    // With activation held, the load goes on in the background while this scene stays up.
    // ActivateScene lifts the hold.
    AsyncLoader->allowSceneActivation = false;
}

void Loading::Update() {
    DummyStatus += kFillPerSecond * Time::deltaTime();
    SetFill(FillImage, DummyStatus);
    // Loaded makes the hand-over run once. This scene can stay up for some frames afterwards, and
    // the counter keeps growing past 1 in them.
    if (DummyStatus >= 1.0f && !Loaded) {
        DummyStatus = 1.0f;
        ActivateScene();
        Loaded = true;
    }
}

void Loading::ActivateScene() {
    SceneManager* sm = Scenes("Loading");
    if (!sm) return;
    if (!AsyncLoader || AsyncLoader->failed()) {
        // Unloading this scene now would leave nothing on screen: go back instead.
        std::string why = AsyncLoader ? AsyncLoader->error() : "it was never started";
        Log::Error("Loading: scene \"" + LevelToLoad + "\" could not be loaded (" + why + "); going to \"" +
                   FallbackScene + "\"");
        sm->LoadScene(FallbackScene, LoadSceneMode::Single);
        return;
    }
    AsyncLoader->allowSceneActivation = true;
    // Still loading: the scene manager makes it active the moment it exists.
    sm->SetActiveScene(LevelToLoad);
    // Until the new scene exists, this can still be the scene being left, and the log line then
    // names that one.
    Scene* active = sm->activeScene();
    Log::Info("Scene" + (active ? active->name() : std::string()));
    sm->UnloadSceneAsync("Loading");
}

// Loads on top of the open scenes and touches neither AsyncLoader nor the bar, unlike Start and
// Load.
void Loading::StartLoading() {
    Log::Info("LevelToLoad " + LevelToLoad);
    if (SceneManager* sm = Scenes("Loading")) sm->LoadScene(LevelToLoad, LoadSceneMode::Additive);
    Log::Info("Loading complete");
}

// Unlike Start, this does not hold the activation. The local copy of the operation keeps the wait
// on this load even if AsyncLoader is pointed at another one meanwhile.
Routine Loading::Load() {
    SceneManager* sm = Scenes("Loading");
    if (!sm) co_return;
    std::shared_ptr<AsyncOperation> op = sm->LoadSceneAsync(LevelToLoad, LoadSceneMode::Single);
    AsyncLoader = op;
    ShowProgress(op->progress());
    while (!op->isDone()) co_await NextFrame{};
}

void Loading::ShowProgress(float progress) {
    // Anything above 0.9 counts as full: 0.9 stays 0.9, 0.91 becomes 1. The log line below still
    // carries the raw progress.
    DummyStatus = progress > 0.9f ? 1.0f : progress;
    Log::Info("DummyStatus" + FloatText(progress));
    SetFill(FillImage, DummyStatus);
}

// ---------------------------------------------------------------- FakeLoading

void FakeLoading::OnEnable() {
    // Each time the overlay is switched on it begins a fresh run: the start value goes back to 0,
    // whatever the scene stored, and the clock is read again.
    initialFillValue = 0.0f;
    SetFill(fillSlider, 0.0f);
    isFilling = true;
    fillSpeed = std::fabs(targetFillValue - initialFillValue) / fillingTime;
    fillStartTime = Time::time();
    if (AD_Wrapper* ads = AD_Wrapper::Live()) ads->ShowMREC(RectBannerPosition);
}

void FakeLoading::Update() {
    Image* bar = fillSlider.Get();
    // Without a bar this is -1, which differs from a target in 0..1, so the overlay still runs out
    // its time and fires Action.
    float current = bar ? bar->fillAmount : -1.0f;
    if (!isFilling || current == targetFillValue) return;
    float elapsed = Time::time() - fillStartTime;
    // A scene that sets no filling time completes at once rather than dividing by zero.
    float t = fillingTime > 0.0f ? std::clamp(elapsed / fillingTime, 0.0f, 1.0f) : 1.0f;
    // With a target of 1 and a filling time of 5 s, 2 s in gives t = 0.4 and a bar at 0.4.
    SetFill(fillSlider, initialFillValue + t * (targetFillValue - initialFillValue));
    if (elapsed < fillingTime) return;
    SetFill(fillSlider, targetFillValue);
    // The overlay is switched off before the interstitial is asked for and before Action's
    // listeners run.
    gameObject().SetActive(false);
    if (ShowInterOnDisable)
        if (AD_Wrapper* ads = AD_Wrapper::Live()) ads->ShowInterstitial();
    Action.Invoke();
    isFilling = false;
}

void FakeLoading::OnDisable() {
    // Hiding the ad here rather than at completion also covers an overlay that something else
    // switches off early.
    if (AD_Wrapper* ads = AD_Wrapper::Live()) ads->HideMREC();
}

// ---------------------------------------------------------------- registration

void RegisterLoadingTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeBuilder<XMLMenu>("XMLMenu")
        .Field("splashimage", &XMLMenu::splashimage)
        .Field("loadingimage", &XMLMenu::loadingimage)
        .OpFn("CloseSplashscreen", ArgKind::None,
              [](XMLMenu& m, const Value&) { m.StartRoutine(m.CloseSplashscreen()); })
        .OpFn("CallClosebutton", ArgKind::None, [](XMLMenu& m, const Value&) { m.StartRoutine(m.CallClosebutton()); });
    // Plain methods are registered with Op; Load is a coroutine, so a lambda has to pass its
    // Routine to StartRoutine. LevelToLoad is not in the list: it is static, one value for the
    // whole game rather than a field of each component.
    TypeBuilder<Loading>("Loading")
        .Field("DummyStatus", &Loading::DummyStatus)
        .Field("FillImage", &Loading::FillImage)
        .Field("loading", &Loading::loading)
        .Field("LoadingSet", &Loading::LoadingSet)
        .Field("Loaded", &Loading::Loaded)
        .Field("FallbackScene", &Loading::FallbackScene)
        .Op("ActivateScene", &Loading::ActivateScene)
        .Op("StartLoading", &Loading::StartLoading)
        .OpFn("Load", ArgKind::None, [](Loading& l, const Value&) { l.StartRoutine(l.Load()); });
    TypeBuilder<FakeLoading>("FakeLoading")
        .Field("fillSlider", &FakeLoading::fillSlider)
        .Field("targetFillValue", &FakeLoading::targetFillValue)
        .Field("fillingTime", &FakeLoading::fillingTime)
        .Field("initialFillValue", &FakeLoading::initialFillValue)
        .Field("fillSpeed", &FakeLoading::fillSpeed)
        .Field("fillStartTime", &FakeLoading::fillStartTime)
        .Field("isFilling", &FakeLoading::isFilling)
        .Field("RectBannerPosition", &FakeLoading::RectBannerPosition)
        .Field("ShowInterOnDisable", &FakeLoading::ShowInterOnDisable)
        .Field("Action", &FakeLoading::Action);
}
