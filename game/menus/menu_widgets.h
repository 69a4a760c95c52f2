// Small parts of the menu scene: the showroom turntable, the entrance of a page, and the store page
// that explains how coins are earned.
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

// Turns its object about `axis` (local), in scaled time.
class Turntable : public engine::Component {
public:
    float degreesPerSecond = 24.0f;
    engine::Vec3 axis{0.0f, 1.0f, 0.0f};

    void Update() override;
};

// Each time a page is shown its parts come in: slid from a side or popped from zero scale, one after
// another, back to where the scene placed them.
class PageEntrance : public engine::Component {
public:
    std::vector<engine::Handle<engine::RectTransform>> fromLeft, fromRight, fromTop, fromBottom;
    std::vector<engine::Handle<engine::RectTransform>> popIn;
    float distance = 500.0f;  // canvas units
    float duration = 0.45f;
    float step = 0.06f;  // extra delay of each next element

    void Awake() override;
    void OnEnable() override;

private:
    struct Rest {
        engine::Handle<engine::RectTransform> rect;
        engine::Vec2 position{0.0f};
        engine::Vec3 scale{1.0f};
    };
    std::vector<Rest> rest_;
};

// Coins are not sold: the page says how they are earned and, when the ads module is in, offers a
// rewarded ad for a small grant.
class StorePage : public engine::Component {
public:
    int RewardCoins = 100;
    engine::Handle<engine::GameObject> RewardButton;  // shown only when a rewarded ad can be asked for
    engine::Handle<engine::Text> MoneyAvail;

    void OnEnable() override;
    void WatchAdForCoins();
    // The reward itself, once the ad was watched to the end.
    static void GrantCoins(int coins);

private:
    void RefreshMoney();
};
