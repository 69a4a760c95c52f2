// The level list of the menu scene: a carousel of 20 cards, one shown at a time, each locked, playable or
// completed by the single progress number "LevelsUnlocked". A tap on a playable card stores the choice,
// names the level scene for the loading scene and switches to it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/ui/ui.h"

class LevelSelection : public engine::Component {
public:
    static constexpr int kLevelCount = 20;

    std::vector<engine::Handle<engine::GameObject>> Levels;  // element i: the card of level i + 1
    int curLevel = 1;

    void OnEnable() override;
    void ChangeLevel(int next);

private:
    void ShowCard();
};

enum class LevelState { Locked, Playable, Completed };
// The state of level n when "LevelsUnlocked" holds `unlocked`.
LevelState LevelStateOf(int n, int unlocked);

// The level number a card's name carries at positions 7 and 8: "Level (7)" -> 7, "Level (12)" -> 12.
// Empty when the name carries none.
std::optional<int> LevelNumberFromCardName(const std::string& name);

class LevelButton : public engine::Component, public engine::PointerHandler {
public:
    // Taps in this long after a card is shown are ignored (the tap that browsed to it).
    static constexpr float kTouchDelay = 0.8f;

    engine::Handle<engine::Text> LevelText;
    int LevelNum = 0;
    engine::Handle<engine::GameObject> Lock;
    std::vector<engine::Handle<engine::GameObject>> Stars;
    int LevelToLoad = 1;  // the scene "Level" + this number
    // Shown instead of the hint to play while the level's scene is not in the build.
    engine::Handle<engine::GameObject> ComingSoon;

    void OnEnable() override;
    void Start() override;

    unsigned pointerEvents() const override { return engine::kPointerClick; }
    void OnPointerClick(const engine::PointerEventData&) override;
    // What a tap does.
    void Tap();

    // The scene this card starts.
    std::string SceneName() const { return "Level" + std::to_string(LevelToLoad); }
    // False while the card's scene is not in the build list: it shows "COMING SOON" and cannot start.
    bool SceneAvailable() const;

private:
    engine::Routine TouchesBack();
    bool named_ = false;  // the card's name carried a level number
};
