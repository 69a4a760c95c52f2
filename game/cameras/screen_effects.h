// Small components the scenes put on cameras, interface pages and props: a camera shake, the fade from
// black after a respawn, two entrance animations for pages, the start-up bar that ends in an app-open
// ad, tap-to-continue help panels, a spinning prop and a delayed interstitial.
#pragma once

#include <random>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Image;
}

// Shakes the main camera about its rest position; Q on a keyboard restarts a shake. At rest it holds
// the main camera at that position.
class CameraShake : public engine::Component {
public:
    float shakeStrength = 5.0f;  // what a shake restarts at, and its decay per second
    float shake = 1.0f;
    engine::Vec3 originalPosition{0.0f};

    void Start() override;
    void LateUpdate() override;

private:
    std::mt19937 random_{20240601u};  // a fixed seed keeps headless runs repeatable
};

// A full-screen image that fades from black: Fade(false) after a respawn.
class FadeEffect : public engine::Component {
public:
    static inline engine::Handle<FadeEffect> Instance;
    float FadeRate = 2.0f;
    engine::Handle<engine::Image> image;

    void Start() override;
    void Fade(bool fadeIn);
    void FadeOut();

private:
    engine::Routine FadeRoutine();
    engine::RoutineId fade_ = 0;
};

// An interface page's entrance: its parts slide or pop in, and its images take no touches meanwhile.
class Trackstweener : public engine::Component {
public:
    std::vector<engine::Handle<engine::GameObject>> movefrom_obj, fromLeft_obj, scalefrom_obj, fromRight_obj,
        fromDown_obj;
    std::vector<engine::Handle<engine::Image>> Test;
    int val = 500;

    void OnEnable() override;
    void EnableRayCasts();
};

// Pops its elements (or all direct children) up from zero scale each time it is enabled.
class UIScaleEffect : public engine::Component {
public:
    std::vector<engine::Handle<engine::GameObject>> ScaleObjs;
    bool UseDealy = false;
    bool AllChilds = false;

    void OnEnable() override;
};

// The start-up progress bar: fills over `fillingTime` seconds, then hides and asks for an app-open ad.
// One survives scene changes; later copies remove themselves.
class ImageFillControllernew : public engine::Component {
public:
    static inline engine::Handle<ImageFillControllernew> instance;
    engine::Handle<engine::Image> fillImage;
    float targetFillValue = 1.0f;
    float fillingTime = 2.0f;
    float initialFillValue = 0.0f;
    float fillStartTime = 0.0f;
    bool isFilling = false;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

// A help panel: a tap shows the next panel of its chain, or on the last one resumes the game; either
// way this panel goes. It listens while the game is frozen. The driving keys reach it through
// `Dismiss`, the same step a tap takes.
class HelpObject : public engine::Component {
public:
    engine::Handle<engine::GameObject> NextHelp;

    void OnEnable() override;
    void Update() override;
    void Dismiss();

private:
    int shownAtFrame_ = -1;
};

// Spins its object about the vertical at 100 degrees per second of game time.
class Rotate : public engine::Component {
public:
    engine::Vec3 angle{0.0f};

    void Start() override;
    void Update() override;
};

// Asks for an interstitial 2 s after it is enabled.
class SHOWOINT : public engine::Component {
public:
    void OnEnable() override;
    void showint();
};
