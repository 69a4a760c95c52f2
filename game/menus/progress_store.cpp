// The progress keys and their rules (see progress_store.h).
#include "game/menus/progress_store.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "engine/core/core.h"

using namespace ProgressKeys;

ProgressStore::ProgressStore() = default;
ProgressStore::ProgressStore(engine::Prefs& prefs) : prefs_(&prefs) {}

std::string ProgressStore::TrainUnlockedKey(int n) { return kTrainUnlocked + std::to_string(n); }
std::string ProgressStore::CarUnlockedKey(int n) { return kCarUnlocked + std::to_string(n); }

int ProgressStore::TotalMoney() const { return prefs().GetInt(kTotalMoney); }
void ProgressStore::SetTotalMoney(int coins) { prefs().SetInt(kTotalMoney, coins); }

int ProgressStore::LevelsUnlocked() const { return prefs().GetInt(kLevelsUnlocked); }
void ProgressStore::SetLevelsUnlocked(int level) { prefs().SetInt(kLevelsUnlocked, level); }
int ProgressStore::EnsureLevelsUnlocked() {
    if (!prefs().HasKey(kLevelsUnlocked)) prefs().SetInt(kLevelsUnlocked, 1);
    return LevelsUnlocked();
}

int ProgressStore::SelectedLevel() const { return prefs().GetInt(kSelectedLevel); }
void ProgressStore::SetSelectedLevel(int level) { prefs().SetInt(kSelectedLevel, level); }

int ProgressStore::SelectedTrain() const { return prefs().GetInt(kSelectedTrain); }
void ProgressStore::SetSelectedTrain(int n) { prefs().SetInt(kSelectedTrain, n); }
int ProgressStore::SelectedCar() const { return prefs().GetInt(kSelectedCar); }
void ProgressStore::SetSelectedCar(int n) { prefs().SetInt(kSelectedCar, n); }

bool ProgressStore::TrainOwned(int n) const { return prefs().GetString(TrainUnlockedKey(n)) == kOwned; }
bool ProgressStore::CarOwned(int n) const { return prefs().GetString(CarUnlockedKey(n)) == kOwned; }
void ProgressStore::SetTrainOwned(int n) { prefs().SetString(TrainUnlockedKey(n), kOwned); }
void ProgressStore::SetCarOwned(int n) { prefs().SetString(CarUnlockedKey(n), kOwned); }

int ProgressStore::OpenTrainSelection() {
    if (!prefs().HasKey(kSelectedTrain)) prefs().SetInt(kSelectedTrain, 1);
    int selected = SelectedTrain();
    SetTrainOwned(1);
    return selected;
}

int ProgressStore::OpenCarSelection() {
    if (!prefs().HasKey(kSelectedCar)) prefs().SetInt(kSelectedCar, 1);
    int selected = SelectedCar();
    SetCarOwned(1);
    return selected;
}

float ProgressStore::Music() const { return prefs().GetFloat(kMusic); }
void ProgressStore::SetMusic(float volume) { prefs().SetFloat(kMusic, volume); }
float ProgressStore::Sound() const { return prefs().GetFloat(kSound); }
void ProgressStore::SetSound(float volume) { prefs().SetFloat(kSound, volume); }
float ProgressStore::SoundEffectsVolume() const {
    if (!prefs().HasKey(kSound)) return 1.0f;
    const float v = Sound();
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}
void ProgressStore::EnsureAudioDefaults() {
    if (!prefs().HasKey(kMusic)) prefs().SetFloat(kMusic, 1.0f);
    if (!prefs().HasKey(kSound)) prefs().SetFloat(kSound, 1.0f);
}

bool ProgressStore::IsAntiAliasingMode(const std::string& mode) {
    for (const char* m : {"auto", "off", "fxaa", "msaa2", "msaa4"})
        if (mode == m) return true;
    return false;
}
std::string ProgressStore::AntiAliasing() const {
    std::string mode = prefs().GetString(kAntiAliasing, "auto");
    if (IsAntiAliasingMode(mode)) return mode;
    engine::Log::Warning(std::string("Store: \"") + kAntiAliasing + "\" holds \"" + mode +
                         "\", not one of auto, off, fxaa, msaa2, msaa4; using auto");
    return "auto";
}
void ProgressStore::SetAntiAliasing(const std::string& mode) {
    if (!IsAntiAliasingMode(mode)) {
        engine::Log::Error("Store: refused the anti-aliasing mode \"" + mode + "\"");
        return;
    }
    prefs().SetString(kAntiAliasing, mode);
}

namespace {
// A stored choice among `choices`: "auto" while missing, and "auto" with a warning for anything else.
std::string StoredChoice(const engine::Prefs& prefs, const char* key, std::initializer_list<const char*> choices) {
    std::string v = prefs.GetString(key, "auto");
    std::string names;
    for (const char* c : choices) {
        if (v == c) return v;
        names += (names.empty() ? "" : ", ") + std::string(c);
    }
    engine::Log::Warning(std::string("Store: \"") + key + "\" holds \"" + v + "\", not one of " + names +
                         "; using auto");
    return "auto";
}
bool OneOf(const std::string& v, std::initializer_list<const char*> choices) {
    for (const char* c : choices)
        if (v == c) return true;
    return false;
}
constexpr std::initializer_list<const char*> kScaleChoices = {"auto", "1", "0.75", "0.5"};
constexpr std::initializer_list<const char*> kShadowChoices = {"auto", "off", "low", "high"};
}  // namespace

bool ProgressStore::IsRenderScaleChoice(const std::string& scale) { return OneOf(scale, kScaleChoices); }
std::string ProgressStore::RenderScale() const { return StoredChoice(prefs(), kRenderScale, kScaleChoices); }
void ProgressStore::SetRenderScale(const std::string& scale) {
    if (!IsRenderScaleChoice(scale)) {
        engine::Log::Error("Store: refused the render scale \"" + scale + "\"");
        return;
    }
    prefs().SetString(kRenderScale, scale);
}

bool ProgressStore::IsShadowsChoice(const std::string& quality) { return OneOf(quality, kShadowChoices); }
std::string ProgressStore::Shadows() const { return StoredChoice(prefs(), kShadows, kShadowChoices); }
void ProgressStore::SetShadows(const std::string& quality) {
    if (!IsShadowsChoice(quality)) {
        engine::Log::Error("Store: refused the shadow quality \"" + quality + "\"");
        return;
    }
    prefs().SetString(kShadows, quality);
}

int ProgressStore::SessionCount() const { return prefs().GetInt(kSessionCount); }
int ProgressStore::RateClick() const { return prefs().GetInt(kRateClick); }
void ProgressStore::SetRateClick(int clicked) { prefs().SetInt(kRateClick, clicked); }
void ProgressStore::CountLaunch() {
    if (SessionCount() == 0) prefs().SetInt(kSessionCount, 0);
    if (RateClick() == 0) prefs().SetInt(kRateClick, 0);
    prefs().SetInt(kSessionCount, SessionCount() + 1);
}
int ProgressStore::FirstTimeUser() const { return prefs().GetInt(kFirstTimeUser); }
void ProgressStore::SetFirstTimeUser(int sent) { prefs().SetInt(kFirstTimeUser, sent); }
int ProgressStore::GDPRConsent() const { return prefs().GetInt(kGDPRConsent); }
void ProgressStore::SetGDPRConsent(int done) { prefs().SetInt(kGDPRConsent, done); }

int ProgressStore::AddLevelReward(int playedLevel, int reward) {
    // Held at the int limits: a balance that wrapped round would wipe the player's coins.
    std::int64_t sum = static_cast<std::int64_t>(TotalMoney()) + reward;
    int balance = sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
    SetTotalMoney(balance);
    if (playedLevel == LevelsUnlocked()) SetLevelsUnlocked(playedLevel + 1);
    return balance;
}

bool ProgressStore::Buy(const std::string& ownershipKey, int price) {
    int balance = TotalMoney();
    if (balance < price) return false;
    SetTotalMoney(balance - price);
    prefs().SetString(ownershipKey, kOwned);
    return true;
}

bool ProgressStore::BuyTrain(int n, int price) { return Buy(TrainUnlockedKey(n), price); }
bool ProgressStore::BuyCar(int n, int price) { return Buy(CarUnlockedKey(n), price); }
