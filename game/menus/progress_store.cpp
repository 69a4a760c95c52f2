// The progress keys and their rules (see progress_store.h).
#include "game/menus/progress_store.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine/core/core.h"

using namespace ProgressKeys;

ProgressStore::ProgressStore() = default;
// The store is kept by pointer and not owned, so it must outlive this object.
ProgressStore::ProgressStore(engine::Prefs& prefs) : prefs_(&prefs) {}

std::string ProgressStore::TrainUnlockedKey(int n) { return kTrainUnlocked + std::to_string(n); }
std::string ProgressStore::CarUnlockedKey(int n) { return kCarUnlocked + std::to_string(n); }

int ProgressStore::TotalMoney() const { return prefs().GetInt(kTotalMoney); }
void ProgressStore::SetTotalMoney(int coins) { prefs().SetInt(kTotalMoney, coins); }

int ProgressStore::LevelsUnlocked() const { return prefs().GetInt(kLevelsUnlocked); }
void ProgressStore::SetLevelsUnlocked(int level) { prefs().SetInt(kLevelsUnlocked, level); }
// The key's absence decides, not its value: a stored number is returned as it is, even 0.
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
// Ownership goes one way: no setter in this class takes a train or car back.
void ProgressStore::SetTrainOwned(int n) { prefs().SetString(TrainUnlockedKey(n), kOwned); }
void ProgressStore::SetCarOwned(int n) { prefs().SetString(CarUnlockedKey(n), kOwned); }

// The returned selection is the stored number, not checked against ownership or against how many
// trains exist; the caller has to keep it in range. Entry 1 is written at every opening, not just
// the first.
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

// Returned as stored, without the limits that SoundEffectsVolume applies to the sound volume.
float ProgressStore::Music() const { return prefs().GetFloat(kMusic); }
void ProgressStore::SetMusic(float volume) { prefs().SetFloat(kMusic, volume); }
float ProgressStore::Sound() const { return prefs().GetFloat(kSound); }
void ProgressStore::SetSound(float volume) { prefs().SetFloat(kSound, volume); }
float ProgressStore::SoundEffectsVolume() const {
    // A missing key has to be told apart from a stored 0, which is the player's mute and must stay
    // silent.
    if (!prefs().HasKey(kSound)) return 1.0f;
    const float v = Sound();
    // Tested before the clamp because NaN fails both of its comparisons and would pass straight
    // through. So 1.7 gives 1, -0.2 gives 0, and NaN or an infinity gives 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}
// Tests for the key and not for 0, so a volume the player muted stays muted at the next start.
void ProgressStore::EnsureAudioDefaults() {
    if (!prefs().HasKey(kMusic)) prefs().SetFloat(kMusic, 1.0f);
    if (!prefs().HasKey(kSound)) prefs().SetFloat(kSound, 1.0f);
}

namespace {
// Compares the exact text, case included: "1.0" does not match the render scale "1", nor "FXAA"
// the mode "fxaa".
bool OneOf(const std::string& v, std::span<const char* const> choices) {
    for (const char* c : choices)
        if (v == c) return true;
    return false;
}
// A stored choice among `choices`: "auto" while missing, and "auto" with a warning for anything else.
std::string StoredChoice(const engine::Prefs& prefs, const char* key, std::span<const char* const> choices) {
    // The fallback must itself be among the choices, or a missing key would bring the warning
    // below; all three lists start with it.
    std::string v = prefs.GetString(key, "auto");
    if (OneOf(v, choices)) return v;
    std::string names;
    for (const char* c : choices) names += (names.empty() ? "" : ", ") + std::string(c);
    // The bad entry is only reported, not overwritten, so the warning returns at each read until a
    // valid choice is stored.
    engine::Log::Warning(std::string("Store: \"") + key + "\" holds \"" + v + "\", not one of " + names +
                         "; using auto");
    return "auto";
}
// Keeps `value` under `key` when it is one of `choices`; refuses it, naming `what`, otherwise.
void StoreChoice(engine::Prefs& prefs, const char* key, std::span<const char* const> choices, const char* what,
                 const std::string& value) {
    // A refused value leaves the earlier choice in place. The caller gets no result back, only the
    // log entry, so code that needs to know asks the matching Is function first.
    if (!OneOf(value, choices)) {
        engine::Log::Error(std::string("Store: refused the ") + what + " \"" + value + "\"");
        return;
    }
    prefs.SetString(key, value);
}
}  // namespace

bool ProgressStore::IsAntiAliasingMode(const std::string& mode) { return OneOf(mode, kAntiAliasingChoices); }
std::string ProgressStore::AntiAliasing() const { return StoredChoice(prefs(), kAntiAliasing, kAntiAliasingChoices); }
// The three picture settings share StoredChoice and StoreChoice and differ in key, list and the
// wording of the error. A new choice therefore goes into the array in the header, and reading,
// writing and checking all follow it.
void ProgressStore::SetAntiAliasing(const std::string& mode) {
    StoreChoice(prefs(), kAntiAliasing, kAntiAliasingChoices, "anti-aliasing mode", mode);
}

bool ProgressStore::IsRenderScaleChoice(const std::string& scale) { return OneOf(scale, kRenderScaleChoices); }
std::string ProgressStore::RenderScale() const { return StoredChoice(prefs(), kRenderScale, kRenderScaleChoices); }
void ProgressStore::SetRenderScale(const std::string& scale) {
    StoreChoice(prefs(), kRenderScale, kRenderScaleChoices, "render scale", scale);
}

bool ProgressStore::IsShadowsChoice(const std::string& quality) { return OneOf(quality, kShadowsChoices); }
std::string ProgressStore::Shadows() const { return StoredChoice(prefs(), kShadows, kShadowsChoices); }
void ProgressStore::SetShadows(const std::string& quality) {
    StoreChoice(prefs(), kShadows, kShadowsChoices, "shadow quality", quality);
}

int ProgressStore::SessionCount() const { return prefs().GetInt(kSessionCount); }
int ProgressStore::RateClick() const { return prefs().GetInt(kRateClick); }
void ProgressStore::SetRateClick(int clicked) { prefs().SetInt(kRateClick, clicked); }
void ProgressStore::CountLaunch() {
    if (SessionCount() == 0) prefs().SetInt(kSessionCount, 0);
    // Reads 0 both when missing and when stored as 0; writing 0 creates the entry in the first
    // case and changes nothing in the second.
    if (RateClick() == 0) prefs().SetInt(kRateClick, 0);
    // The first launch stores 1, the second 2.
    prefs().SetInt(kSessionCount, SessionCount() + 1);
}
int ProgressStore::FirstTimeUser() const { return prefs().GetInt(kFirstTimeUser); }
void ProgressStore::SetFirstTimeUser(int sent) { prefs().SetInt(kFirstTimeUser, sent); }
int ProgressStore::GDPRConsent() const { return prefs().GetInt(kGDPRConsent); }
void ProgressStore::SetGDPRConsent(int done) { prefs().SetInt(kGDPRConsent, done); }

int ProgressStore::AddLevelReward(int playedLevel, int reward) {
    // Held at the int limits: a balance that wrapped round would wipe the player's coins.
    std::int64_t sum = static_cast<std::int64_t>(TotalMoney()) + reward;
    // Limited at both ends because the reward is signed. A balance of 2147483000 with a reward of
    // 1000 becomes 2147483647.
    int balance = sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
    SetTotalMoney(balance);
    // Equality keeps replays from moving progress back: with 5 unlocked, finishing 5 unlocks 6,
    // while finishing 2 changes nothing instead of setting 3. The number of existing levels is not
    // checked here.
    if (playedLevel == LevelsUnlocked()) SetLevelsUnlocked(playedLevel + 1);
    return balance;
}

// Looks only at the balance, not at the ownership flag, so an entry already owned would be charged
// again; test TrainOwned or CarOwned before buying.
bool ProgressStore::Buy(const std::string& ownershipKey, int price) {
    int balance = TotalMoney();
    // A price equal to the balance is accepted: 500 coins buy an entry at 500 and leave 0. The
    // refusal comes before any write, so a failed purchase changes neither coins nor ownership.
    if (balance < price) return false;
    SetTotalMoney(balance - price);
    prefs().SetString(ownershipKey, kOwned);
    return true;
}

// Trains and cars pay from the same balance; only the key prefix keeps train 3 and car 3 apart.
// The price comes from the caller, as the store holds no price list.
bool ProgressStore::BuyTrain(int n, int price) { return Buy(TrainUnlockedKey(n), price); }
bool ProgressStore::BuyCar(int n, int price) { return Buy(CarUnlockedKey(n), price); }
