// What the house ads and the consent service put on the screen, built in code on a canvas of its own
// that lives as long as the ad objects: banner and medium-rectangle views at the network's
// positions, the full-screen ad with its countdown and close button, the consent dialog (accept,
// decline, manage) and the ad inspector. It only draws and forwards taps; the services decide.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.h"
#include "engine/services/ads.h"

class AdsOverlay : public engine::Component {
public:
    // Canvas units per ad-size unit (the network's sizes are in density-independent pixels).
    float viewScale = 1.5f;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // The overlay's objects, by name under the canvas object "AdsOverlay" (the autopilot and
    // scenario scripts press them as a player would):
    //   FullScreen/Close, FullScreen/Ad, FullScreen/RewardEarned, Consent/Dialog/Accept,
    //   Consent/Dialog/Decline, Consent/Dialog/Manage, Consent/Manage/Personalised,
    //   Consent/Manage/Save, Inspector/Close, Banner, MREC
    static engine::GameObject* Find(std::string_view path);

    // What the house network advertises to this player: the next level not yet played, a train not
    // yet owned, and rating the game.
    static std::vector<engine::Creative> HouseCreatives();

private:
    void Build();
    void Sync();
    void RefreshCreatives();
    engine::Handle<engine::GameObject> root_;
    int sceneListener_ = -1;
};

void RegisterAdsOverlayTypes();
