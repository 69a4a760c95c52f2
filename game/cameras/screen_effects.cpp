// Camera shake, fade, page entrances, the start-up bar, help chains, the spinning prop and the delayed
// interstitial.
#include "game/cameras/screen_effects.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_wrapper.h"

using namespace engine;

// ---------------------------------------------------------------- camera shake

void CameraShake::Start() { originalPosition = transform().localPosition(); }

// The shake fades in a straight line by shakeStrength per second, so one started by the key lasts
// about a second. The offset is always taken from originalPosition, never from the last shaken
// place, so the camera cannot drift.
void CameraShake::LateUpdate() {
    if (Input::GetKeyDown(Key::Q)) shake = shakeStrength;
    Camera* cam = Camera::main();
    if (!cam) return;
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Vec3 p;
    // Draws again until the point falls inside the unit sphere, which keeps directions even and
    // the offset no longer than `shake`.
    do {
        p = Vec3(u(random_), u(random_), u(random_));
    } while (glm::dot(p, p) > 1.0f);
    cam->transform().SetLocalPosition(originalPosition + p * shake);
    shake = std::max(0.0f, shake - Time::deltaTime() * shakeStrength);
    if (shake == 0.0f) cam->transform().SetLocalPosition(originalPosition);
}

// ---------------------------------------------------------------- fade

void FadeEffect::Start() {
    Instance = Handle<FadeEffect>(this);
    image = Handle<Image>(GetComponent<Image>());
}

void FadeEffect::Fade(bool fadeIn) {
    (void)fadeIn;  // both ways the overlay starts black and clears
    if (!image) image = Handle<Image>(GetComponent<Image>());
    // Two routines running at once would both lower the same alpha, so the earlier one is stopped
    // first.
    if (fade_ && IsRoutineRunning(fade_)) StopRoutine(fade_);
    fade_ = StartRoutine(FadeRoutine());
}

void FadeEffect::FadeOut() { Fade(false); }

Routine FadeEffect::FadeRoutine() {
    if (Image* i = image.Get()) i->color = Vec4(0, 0, 0, 1);
    co_await WaitForSeconds{0.3f};
    while (true) {
        Image* i = image.Get();
        if (!i) co_return;
        // Each frame removes a share of what is left (at 10% a frame: 1, 0.9, 0.81), which only
        // creeps toward zero; this cutoff ends it.
        if (i->color.a <= 0.001f) {
            i->color.a = 0.0f;
            co_return;
        }
        co_await NextFrame{};
        // Looked up again because the image may have gone during the wait.
        if ((i = image.Get())) i->color.a -= i->color.a * std::clamp(FadeRate * Time::deltaTime(), 0.0f, 1.0f);
    }
}

// ---------------------------------------------------------------- page entrances

void Trackstweener::OnEnable() {
    for (auto& h : Test)
        if (Image* i = h.Get()) i->raycastTarget = false;
    Invoke("EnableRayCasts", 0.6f);

    enum class From { Up, Left, Scale, Down, Right };
    // An object's delay is first + step * index; emptyAllowed decides whether an empty slot is
    // logged as an error or skipped quietly.
    struct Group {
        const std::vector<Handle<GameObject>>* objects;
        From from;
        float first, step;
        bool emptyAllowed;
        const char* name;
    };
    const float v = static_cast<float>(val);
    const Group groups[] = {
        {&movefrom_obj, From::Up, 0.0f, 0.1f, true, "movefrom_obj"},
        {&fromLeft_obj, From::Left, 0.1f, 0.1f, true, "fromLeft_obj"},
        {&scalefrom_obj, From::Scale, 0.1f, 0.1f, false, "scalefrom_obj"},
        {&fromDown_obj, From::Down, 0.1f, 0.1f, false, "fromDown_obj"},
        {&fromRight_obj, From::Right, 0.1f, 0.2f, true, "fromRight_obj"},
    };
    for (const Group& g : groups)
        for (size_t i = 0; i < g.objects->size(); ++i) {
            GameObject* o = (*g.objects)[i].Get();
            // The index counts empty slots too, so a gap leaves a pause. The third fromRight_obj
            // entry waits 0.1 + 0.2 * 2 = 0.5 s.
            const float delay = g.first + g.step * static_cast<float>(i);
            if (!o) {
                if (!g.emptyAllowed)
                    Log::Error("Trackstweener on \"" + gameObject().name() + "\": " + g.name + " [" +
                               std::to_string(i) + "] is empty");
                continue;
            }
            // The object's present place is where the entrance ends; the tweens are given the
            // starting coordinate. With y at 300 and val 500, From::Up starts at 800.
            const Vec3 at = o->transform().position();
            TweenRef t;
            switch (g.from) {
                case From::Up: t = Tween::MoveFromAxis(o, Axis::Y, at.y + v, 0.5f); break;
                case From::Left: t = Tween::MoveFromAxis(o, Axis::X, at.x - v, 0.5f); break;
                case From::Down: t = Tween::MoveFromAxis(o, Axis::Y, at.y - v, 0.5f); break;
                // Uses a fixed distance; val has no effect on this side.
                case From::Right: t = Tween::MoveFromAxis(o, Axis::X, at.x + 1000.0f, 0.5f); break;
                case From::Scale: t = Tween::ScaleFrom(o, Vec3(0.0f), 0.5f); break;
            }
            t.SetDelay(delay).SetEase(g.from == From::Scale ? Ease::OutBack : Ease::OutExpo);
        }
}

void Trackstweener::EnableRayCasts() {
    for (auto& h : Test)
        if (Image* i = h.Get()) i->raycastTarget = true;
}

void UIScaleEffect::OnEnable() {
    if (AllChilds) {
        ScaleObjs.clear();
        for (Transform* c : transform().children()) ScaleObjs.emplace_back(&c->gameObject());
    }
    for (auto& h : ScaleObjs)
        if (GameObject* o = h.Get()) {
            // A tween left from an earlier enable would otherwise go on writing the scale over the
            // zero set next.
            Tween::StopAll(o);
            o->transform().SetLocalScale(Vec3(0.0f));
        }
    // With UseDealy the third object starts at 0.2 + 0.1 * 2 = 0.4 s; without it all start
    // together at 0.2 s.
    for (size_t i = 0; i < ScaleObjs.size(); ++i)
        if (GameObject* o = ScaleObjs[i].Get())
            Tween::Scale(o, Vec3(1.0f), 0.3f)
                .SetEase(Ease::OutBack)
                .SetDelay(0.2f + (UseDealy ? 0.1f * static_cast<float>(i) : 0.0f));
}

// ---------------------------------------------------------------- start-up bar

void ImageFillControllernew::Awake() {
    // The first live bar stays and later copies destroy themselves. The early return keeps a copy
    // from taking over `instance` or being kept across scene loads.
    ImageFillControllernew* live = instance.Get();
    if (live && live != this && !live->destroyed()) {
        GameObject::Destroy(&gameObject());
        return;
    }
    instance = Handle<ImageFillControllernew>(this);
    GameObject::DontDestroyOnLoad(&gameObject());
}

void ImageFillControllernew::OnEnable() {
    if (instance.Get() != this) return;  // a copy on its way out
    initialFillValue = 0.0f;
    if (Image* i = fillImage.Get()) i->fillAmount = 0.0f;
    isFilling = true;
    fillStartTime = Time::time();
}

void ImageFillControllernew::Update() {
    if (instance.Get() != this) return;
    // Stands before the isFilling test, so the time scale is forced to 1 on every update of the
    // live bar, filling or not.
    Time::SetTimeScale(1.0f);
    if (!isFilling) return;
    const float elapsed = Time::time() - fillStartTime;
    // A filling time of zero or less counts as complete at once, which also avoids dividing by
    // zero. One second into a 4 s fill gives a share of 0.25.
    const float share = fillingTime > 0.0f ? std::clamp(elapsed / fillingTime, 0.0f, 1.0f) : 1.0f;
    if (Image* i = fillImage.Get()) i->fillAmount = initialFillValue + share * (targetFillValue - initialFillValue);
    if (elapsed < fillingTime) return;
    if (Image* i = fillImage.Get()) i->fillAmount = targetFillValue;
    isFilling = false;
    // The rest of this method still runs after the object is switched off, so the ad call follows
    // the bar's disappearance. Enabling the object again restarts the fill from zero.
    gameObject().SetActive(false);
    if (AD_Wrapper* ads = AD_Wrapper::Live())
        if (!Engine::CallOperation(*ads, "ShowAppOpen", {}, false)) Log::Warning("The ad facade offers no app-open ad");
    Log::Info("SHOW OPEN");
}

// ---------------------------------------------------------------- help panels

void HelpObject::OnEnable() { shownAtFrame_ = Time::frameCount(); }

void HelpObject::Update() {
    // The tap that brought this panel up (on the panel before it) is not also a tap on this one.
    if (Time::frameCount() <= shownAtFrame_ || !Input::pointerPressed()) return;
    Dismiss();
}

void HelpObject::Dismiss() {
    if (!gameObject().activeSelf()) return;  // already gone: a second press must not skip the next panel
    // The chain's last panel has no successor, and it is the one that sets game time running
    // again.
    if (GameObject* next = NextHelp.Get()) next->SetActive(true);
    else Time::SetTimeScale(1.0f);
    gameObject().SetActive(false);
}

// ---------------------------------------------------------------- props and ads

void Rotate::Start() { angle = transform().eulerAngles(); }

void Rotate::Update() {
    // Adds to the stored angle rather than reading the transform back; 100 degrees a second makes
    // a full turn in 3.6 s.
    angle.y += Time::deltaTime() * 100.0f;
    transform().SetEulerAngles(angle);
}

// The text must match the operation name registered for this type.
void SHOWOINT::OnEnable() { Invoke("showint", 2.0f); }

void SHOWOINT::showint() {
    // Without a live ad facade the delayed call does nothing.
    if (AD_Wrapper* ads = AD_Wrapper::Live()) ads->ShowInterstitial();
}
