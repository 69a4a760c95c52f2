// The autopilot in front of the ads: it answers the consent dialog, waits out a rewarded ad for its
// reward and closes full-screen ads with their close button, tapping them as a player does.
#include "engine/ui/ui.h"
#include "game/ads/ads_overlay.h"
#include "game/level/autopilot.h"

using namespace engine;

bool Autopilot::DriveAds() {
    if (GameObject* accept = AdsOverlay::Find("Consent/Dialog/Accept")) {
        if (Ready("Ads/consent", menuDwellSeconds)) Tap(accept);
        return true;
    }
    if (GameObject* save = AdsOverlay::Find("Consent/Manage/Save")) {
        if (Ready("Ads/consent/manage", menuDwellSeconds)) Tap(save);
        return true;
    }
    if (AdsOverlay::Find("FullScreen")) {
        // A rewarded ad is watched until its reward is earned; any other closes as soon as it can.
        GameObject* countdown = AdsOverlay::Find("FullScreen/Ad/Countdown");
        Text* t = countdown ? countdown->GetComponent<Text>() : nullptr;
        bool waitingForReward = t && t->text.rfind("Reward in", 0) == 0;
        GameObject* close = AdsOverlay::Find("FullScreen/Close");
        if (close && !waitingForReward && Ready("Ads/full-screen", 0.2f)) Tap(close);
        return true;
    }
    if (GameObject* close = AdsOverlay::Find("Inspector/Close")) {
        if (Ready("Ads/inspector", menuDwellSeconds)) Tap(close);
        return true;
    }
    return false;
}
