// The progress keys and their rules (see progress_store.h).
#include "game/menus/progress_store.h"

#include <climits>
#include <cstdint>

using namespace ProgressKeys;

ProgressStore::ProgressStore() : prefs_(&engine::Prefs::Get()) {}
ProgressStore::ProgressStore(engine::Prefs& prefs) : prefs_(&prefs) {}

std::string ProgressStore::TrainUnlockedKey(int n) { return kTrainUnlocked + std::to_string(n); }
std::string ProgressStore::CarUnlockedKey(int n) { return kCarUnlocked + std::to_string(n); }

int ProgressStore::TotalMoney() const { return prefs_->GetInt(kTotalMoney); }
void ProgressStore::SetTotalMoney(int coins) { prefs_->SetInt(kTotalMoney, coins); }

int ProgressStore::LevelsUnlocked() const { return prefs_->GetInt(kLevelsUnlocked); }
void ProgressStore::SetLevelsUnlocked(int level) { prefs_->SetInt(kLevelsUnlocked, level); }
int ProgressStore::EnsureLevelsUnlocked() {
    if (!prefs_->HasKey(kLevelsUnlocked)) prefs_->SetInt(kLevelsUnlocked, 1);
    return LevelsUnlocked();
}

int ProgressStore::SelectedLevel() const { return prefs_->GetInt(kSelectedLevel); }
void ProgressStore::SetSelectedLevel(int level) { prefs_->SetInt(kSelectedLevel, level); }

int ProgressStore::SelectedTrain() const { return prefs_->GetInt(kSelectedTrain); }
void ProgressStore::SetSelectedTrain(int n) { prefs_->SetInt(kSelectedTrain, n); }
int ProgressStore::SelectedCar() const { return prefs_->GetInt(kSelectedCar); }
void ProgressStore::SetSelectedCar(int n) { prefs_->SetInt(kSelectedCar, n); }

bool ProgressStore::TrainOwned(int n) const { return prefs_->GetString(TrainUnlockedKey(n)) == kOwned; }
bool ProgressStore::CarOwned(int n) const { return prefs_->GetString(CarUnlockedKey(n)) == kOwned; }
void ProgressStore::SetTrainOwned(int n) { prefs_->SetString(TrainUnlockedKey(n), kOwned); }
void ProgressStore::SetCarOwned(int n) { prefs_->SetString(CarUnlockedKey(n), kOwned); }

int ProgressStore::OpenTrainSelection() {
    if (!prefs_->HasKey(kSelectedTrain)) prefs_->SetInt(kSelectedTrain, 1);
    int selected = SelectedTrain();
    SetTrainOwned(1);
    return selected;
}

int ProgressStore::OpenCarSelection() {
    if (!prefs_->HasKey(kSelectedCar)) prefs_->SetInt(kSelectedCar, 1);
    int selected = SelectedCar();
    SetCarOwned(1);
    return selected;
}

float ProgressStore::Music() const { return prefs_->GetFloat(kMusic); }
void ProgressStore::SetMusic(float volume) { prefs_->SetFloat(kMusic, volume); }
float ProgressStore::Sound() const { return prefs_->GetFloat(kSound); }
void ProgressStore::SetSound(float volume) { prefs_->SetFloat(kSound, volume); }
void ProgressStore::EnsureAudioDefaults() {
    if (!prefs_->HasKey(kMusic)) prefs_->SetFloat(kMusic, 1.0f);
    if (!prefs_->HasKey(kSound)) prefs_->SetFloat(kSound, 1.0f);
}

int ProgressStore::SessionCount() const { return prefs_->GetInt(kSessionCount); }
int ProgressStore::RateClick() const { return prefs_->GetInt(kRateClick); }
void ProgressStore::SetRateClick(int clicked) { prefs_->SetInt(kRateClick, clicked); }
void ProgressStore::CountLaunch() {
    if (SessionCount() == 0) prefs_->SetInt(kSessionCount, 0);
    if (RateClick() == 0) prefs_->SetInt(kRateClick, 0);
    prefs_->SetInt(kSessionCount, SessionCount() + 1);
}
int ProgressStore::FirstTimeUser() const { return prefs_->GetInt(kFirstTimeUser); }
void ProgressStore::SetFirstTimeUser(int sent) { prefs_->SetInt(kFirstTimeUser, sent); }
int ProgressStore::GDPRConsent() const { return prefs_->GetInt(kGDPRConsent); }
void ProgressStore::SetGDPRConsent(int done) { prefs_->SetInt(kGDPRConsent, done); }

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
    prefs_->SetString(ownershipKey, kOwned);
    return true;
}

bool ProgressStore::BuyTrain(int n, int price) { return Buy(TrainUnlockedKey(n), price); }
bool ProgressStore::BuyCar(int n, int price) { return Buy(CarUnlockedKey(n), price); }
