// Driving aids for demos and headless runs.
//
// Autopilot plays the game the way a player would, through the player's own controls only. In a
// level it drives the selected train with the throttle lever, the brake, the door buttons, the turn
// choice and the horn: it eases into each station's stopping spot, opens the doors, waits until the
// passengers are aboard, closes the doors, and picks the numbered route's branch at junctions. Around
// the levels it taps the buttons of the menus and the results screen: play, the train, the first
// playable level, then the next level after each win. It leaves the game (exit, quit) when no
// playable level is left.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

class GameManager;
class MenuManager;
class Results;
class TurnTrigger;

class Autopilot : public engine::Component {
public:
    float cruiseThrottle = 1.0f;
    float dwellSeconds = 1.0f;         // pause before pressing a door button once it shows
    float helpDwellSeconds = 0.6f;     // real seconds a help panel is read before it is tapped away
    float menuDwellSeconds = 1.2f;     // how long a menu page is looked at before a tap
    float resultsDwellSeconds = 3.0f;  // how long the results are read
    int maxRetries = 2;                // failed runs of one level before the autopilot gives up

    // Adds an "Autopilot" object that stays for the whole run.
    static Autopilot* Attach(engine::Engine& engine);

    void Update() override;
    void OnDestroy() override;

    // Route distance the train is heading for next (a stopping spot or the end), for tests.
    float nextStop() const { return nextStop_; }

private:
    struct Stop {
        engine::Handle<engine::GameObject> spot;
        float distance = 0.0f;  // along the numbered route
    };
    void Survey();
    void Drive(class GameManager& gm, class TrainController& tc);
    void SetBrake(GameManager& gm, bool down);
    void SetHorn(GameManager& gm, bool on);
    // A new level scene: nothing learnt on the last route applies.
    void StartLevel(GameManager& gm);
    // Taps the help panel in front once it has been read; true while it still holds the game frozen.
    bool ReadHelp(GameManager& gm);

    // Outside a level (autopilot_menus.cpp).
    void DriveScreens();
    void DriveMenu(MenuManager& mm);
    void DriveLevelSelection(MenuManager& mm, engine::GameObject& page);
    void DriveResults(Results& r);
    void Leave(MenuManager& mm);
    // The ads' screens (autopilot_ads.cpp): answers the consent dialog, watches a rewarded ad to the
    // end and closes full-screen ads. True while one of them covers the game.
    bool DriveAds();
    // True once `screen` has been shown for `dwell` seconds and the last tap has had time to act.
    bool Ready(const std::string& screen, float dwell);
    // A tap at the element's centre, when the interface would deliver it there.
    bool Tap(engine::GameObject* element);

    engine::Handle<GameManager> level_;
    std::string screen_;
    float screenSince_ = 0.0f;
    float nextTapAt_ = 0.0f;
    int failures_ = 0;
    int failedLevel_ = 0;
    engine::Handle<Results> countedResults_;  // the results screen whose failure was counted
    bool leaving_ = false;

    bool surveyed_ = false;
    std::vector<Stop> stops_;
    std::vector<engine::Handle<TurnTrigger>> junctions_;
    // Horn zones with their place along the route, found again only when a zone moves.
    struct HornZone {
        engine::Handle<engine::GameObject> zone;
        engine::Vec3 at{0.0f};
        float distance = -1.0f;
    };
    std::vector<HornZone> hornZones_;
    std::size_t routePieces_ = 0;  // the route the zone distances were measured on
    float routeLength_ = 0.0f;
    struct Lineside {
        engine::Handle<engine::GameObject> object;
        float distance = 0.0f;
    };
    std::vector<Lineside> signals_;     // the signals' scoring volumes
    std::vector<Lineside> speedZones_;  // where a speed limit begins
    float buttonSeenAt_ = -1.0f;
    engine::GameObject* helpSeen_ = nullptr;  // the help panel being read, compared only
    float helpSeenAt_ = -1.0f;                // real time it came to the front
    float drivingSince_ = -1.0f;
    float nextStop_ = 0.0f;
    float nextReport_ = 0.0f;
    bool braking_ = false;
    bool overspeed_ = false;  // braking back under the limit
    float hold_ = 0.0f;       // the lever's trim for grades, built up while cruising
    bool horn_ = false;
    bool turning_ = false;
};

// Route distance (as TrainController::Progress counts it) of the point of the numbered route
// nearest to `world`; negative when the level has no route.
float RouteDistanceOf(const engine::Vec3& world);
