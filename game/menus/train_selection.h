// The train and car showrooms of the menu scene: browse the entries, see which are owned, buy one with
// coins, and go on with an owned one. The two screens are one design with different keys and limits.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Text;
}

class SelectionScreen : public engine::Component {
public:
    std::vector<engine::Handle<engine::GameObject>> AllCars;   // showroom models; an empty slot has none yet
    std::vector<engine::Handle<engine::GameObject>> AllSpecs;  // specification panels
    engine::Handle<engine::GameObject> PricePatch;
    engine::Handle<engine::Text> PriceText;
    engine::Handle<engine::Text> MoneyAvail;
    engine::Handle<engine::GameObject> BuyButton;
    engine::Handle<engine::GameObject> PlayButton;
    engine::Handle<engine::GameObject> Lock;
    int CurIndex = 1;
    std::vector<int> Prices;  // "TrainPrices" / "CarPrices"
    engine::Handle<engine::GameObject> RopeObj;
    // Shown instead of a model for an entry that has none yet; such an entry cannot be bought.
    engine::Handle<engine::GameObject> Placeholder;
    // The 3D showroom, shown while this screen is.
    engine::Handle<engine::GameObject> Showroom;
    // "3 / 20".
    engine::Handle<engine::Text> IndexText;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void UpdateIndex(bool inc);
    void Refresh();
    void Buy();

    int count() const { return count_; }
    bool Owned(int n) const;
    bool HasModel(int n) const;

protected:
    struct Keys {
        const char* selection;  // "SelectedTrain"
        const char* ownership;  // "TrainUnlocked" (+ n)
        int count;
        int unbuyable;  // an entry that cannot be bought while not owned (0: none)
    };
    explicit SelectionScreen(const Keys& keys) : keys_(keys), count_(keys.count) {}
    std::string OwnershipKey(int n) const { return keys_.ownership + std::to_string(n); }
    const Keys keys_;

private:
    const int count_;
};

class TrainSelection : public SelectionScreen {
public:
    static constexpr int kTrainCount = 20;
    static inline engine::Handle<TrainSelection> instance;

    TrainSelection() : SelectionScreen({"SelectedTrain", "TrainUnlocked", kTrainCount, 0}) {}
    void Awake() override { instance = engine::Handle<TrainSelection>(this); }

    void UpdateTrains() { Refresh(); }
    void BuyTrain() { Buy(); }
    void GotoLevel();
};

class CarSelection : public SelectionScreen {
public:
    static constexpr int kCarCount = 5;
    static constexpr int kUnbuyableCar = 2;

    CarSelection() : SelectionScreen({"SelectedCar", "CarUnlocked", kCarCount, kUnbuyableCar}) {}

    void UpdateCars() { Refresh(); }
    void BuyCar() { Buy(); }
    void GotoLevel();
};
