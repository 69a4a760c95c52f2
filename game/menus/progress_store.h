// The game's progress on the engine store: coins, unlocked levels, owned trains and cars, selections,
// volumes and launch bookkeeping. Every read and write of these keys goes through here, so the menus,
// the level in play and the results screen agree on names, types and defaults.
#pragma once

#include <array>
#include <string>

#include "engine/prefs/prefs.h"

namespace ProgressKeys {
inline constexpr const char* kTotalMoney = "TotalMoney";
inline constexpr const char* kLevelsUnlocked = "LevelsUnlocked";
inline constexpr const char* kSelectedLevel = "SelectedLevel";
inline constexpr const char* kSelectedTrain = "SelectedTrain";
inline constexpr const char* kTrainUnlocked = "TrainUnlocked";  // + n
inline constexpr const char* kSelectedCar = "SelectedCar";
inline constexpr const char* kCarUnlocked = "CarUnlocked";  // + n
inline constexpr const char* kMusic = "Music";
inline constexpr const char* kAntiAliasing = "AntiAliasing";
inline constexpr const char* kRenderScale = "RenderScale";
inline constexpr const char* kShadows = "Shadows";
inline constexpr const char* kSound = "Sound";
inline constexpr const char* kSessionCount = "sessioncount";
inline constexpr const char* kRateClick = "Rateclick";
inline constexpr const char* kFirstTimeUser = "FirstTimeUser";
inline constexpr const char* kGDPRConsent = "GDPRConsent";
// The one value an ownership flag may hold; anything else reads as locked.
inline constexpr const char* kOwned = "true";
}  // namespace ProgressKeys

class ProgressStore {
public:
    // On the process-wide store (engine::Prefs::Get(), looked up at each call, so a store opened
    // later is the one used).
    ProgressStore();
    explicit ProgressStore(engine::Prefs& prefs);

    // "TrainUnlocked3", "CarUnlocked12": the 1-based index in plain decimal.
    static std::string TrainUnlockedKey(int n);
    static std::string CarUnlockedKey(int n);

    int TotalMoney() const;
    void SetTotalMoney(int coins);

    int LevelsUnlocked() const;  // 0 while missing
    void SetLevelsUnlocked(int level);
    // Level selection: writes 1 when the key is missing; returns the value.
    int EnsureLevelsUnlocked();

    int SelectedLevel() const;
    void SetSelectedLevel(int level);

    int SelectedTrain() const;  // 0 while missing
    void SetSelectedTrain(int n);
    int SelectedCar() const;
    void SetSelectedCar(int n);
    bool TrainOwned(int n) const;
    bool CarOwned(int n) const;
    void SetTrainOwned(int n);
    void SetCarOwned(int n);
    // A selection screen opening: the selection becomes 1 when missing and entry 1 is (re)written as
    // owned, so a store without it repairs itself. Returns the selection.
    int OpenTrainSelection();
    int OpenCarSelection();

    float Music() const;
    void SetMusic(float volume);
    float Sound() const;
    void SetSound(float volume);
    // "Sound" as the level's sound effects play it: 1 (the settings' default) while missing, held to 0..1.
    float SoundEffectsVolume() const;
    // Menu and settings start: "Music" and "Sound" each become 1 when missing.
    void EnsureAudioDefaults();
    // The values each picture setting takes, "auto" first: the order the settings page steps through.
    static constexpr std::array<const char*, 5> kAntiAliasingChoices = {"auto", "off", "fxaa", "msaa2", "msaa4"};
    static constexpr std::array<const char*, 4> kRenderScaleChoices = {"auto", "1", "0.75", "0.5"};
    static constexpr std::array<const char*, 4> kShadowsChoices = {"auto", "off", "low", "high"};
    // The player's anti-aliasing choice: "auto" (the default, and what an unknown stored value reads
    // as, with a warning), "off", "fxaa", "msaa2" or "msaa4".
    std::string AntiAliasing() const;
    void SetAntiAliasing(const std::string& mode);
    static bool IsAntiAliasingMode(const std::string& mode);
    // The 3D resolution: "auto" (the default, and what an unknown stored value reads as, with a warning),
    // "1", "0.75" or "0.5" of the screen's.
    std::string RenderScale() const;
    void SetRenderScale(const std::string& scale);
    static bool IsRenderScaleChoice(const std::string& scale);
    // The sun's shadows: "auto" (the default, and what an unknown stored value reads as), "off", "low"
    // or "high".
    std::string Shadows() const;
    void SetShadows(const std::string& quality);
    static bool IsShadowsChoice(const std::string& quality);

    int SessionCount() const;
    int RateClick() const;
    void SetRateClick(int clicked);
    // Once per launch: both entries made to exist, then the launch counted.
    void CountLaunch();
    int FirstTimeUser() const;
    void SetFirstTimeUser(int sent);
    int GDPRConsent() const;
    void SetGDPRConsent(int done);

    // A completed level: the reward joins the balance, then the next level unlocks when the played
    // one was the highest unlocked. Returns the new balance.
    int AddLevelReward(int playedLevel, int reward);

    // Buying train or car n: refused (false, nothing written) when the price exceeds the balance;
    // otherwise the balance drops by the price and the entry is owned.
    bool BuyTrain(int n, int price);
    bool BuyCar(int n, int price);

    engine::Prefs& prefs() const { return prefs_ ? *prefs_ : engine::Prefs::Get(); }

private:
    bool Buy(const std::string& ownershipKey, int price);
    engine::Prefs* prefs_ = nullptr;  // null: the process-wide store
};
