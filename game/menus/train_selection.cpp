// Browsing, owning, buying and choosing trains and cars.
#include "game/menus/train_selection.h"

#include <algorithm>

#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/menus/menu_manager.h"
#include "game/menus/progress_store.h"

using namespace engine;

namespace {
void SetShown(const Handle<GameObject>& h, bool on) {
    if (GameObject* g = h.Get()) g->SetActive(on);
}
// Hides the whole list before showing one entry, so an index outside it, such as -1 or one past a
// short list, leaves everything hidden.
void ShowOnly(const std::vector<Handle<GameObject>>& list, int index) {
    for (const auto& h : list) SetShown(h, false);
    if (index >= 0 && index < static_cast<int>(list.size())) SetShown(list[static_cast<size_t>(index)], true);
}
}  // namespace

void SelectionScreen::OnEnable() { SetShown(Showroom, true); }
void SelectionScreen::OnDisable() { SetShown(Showroom, false); }

void SelectionScreen::Start() {
    Prefs& prefs = ProgressStore().prefs();
    if (!prefs.HasKey(keys_.selection)) prefs.SetInt(keys_.selection, 1);
    // A stored choice outside the list (a damaged store) opens on entry 1 rather than on nothing.
    CurIndex = prefs.GetInt(keys_.selection);
    if (CurIndex < 1 || CurIndex > count_) CurIndex = 1;
    // Entry 1 is marked owned on each start, before Refresh reads ownership, so it is never
    // offered for sale.
    prefs.SetString(OwnershipKey(1), ProgressKeys::kOwned);
    Refresh();
}

bool SelectionScreen::Owned(int n) const {
    return ProgressStore().prefs().GetString(OwnershipKey(n)) == ProgressKeys::kOwned;
}

bool SelectionScreen::HasModel(int n) const {
    // Entries count from 1 and slots from 0, so entry 3 reads slot 2; the range test must come
    // first because AllCars may be shorter than count_.
    return n >= 1 && n <= static_cast<int>(AllCars.size()) && AllCars[static_cast<size_t>(n - 1)];
}

void SelectionScreen::UpdateIndex(bool inc) {
    // Browsing stops at the ends instead of wrapping: with 20 entries, stepping on from 20 gives
    // 21, clamped back to 20.
    CurIndex = std::clamp(CurIndex + (inc ? 1 : -1), 1, count_);
    Refresh();
}

// Rebuilds the whole screen from CurIndex and the store, so it must run after either changes. The
// model test comes before ownership, which keeps an owned entry without a model from showing the
// play button.
void SelectionScreen::Refresh() {
    SetShown(RopeObj, true);
    if (Text* t = MoneyAvail.Get()) t->text = std::to_string(ProgressStore().TotalMoney());
    if (Text* t = IndexText.Get()) t->text = std::to_string(CurIndex) + " / " + std::to_string(count_);
    ShowOnly(AllCars, CurIndex - 1);
    const bool model = HasModel(CurIndex);
    SetShown(Placeholder, !model);
    const bool owned = Owned(CurIndex);
    if (!model) {
        // Nothing to drive yet: neither sold nor chosen.
        SetShown(BuyButton, false);
        SetShown(PlayButton, false);
        SetShown(PricePatch, false);
    } else if (owned) {
        SetShown(BuyButton, false);
        SetShown(PricePatch, false);
        SetShown(PlayButton, true);
    } else if (CurIndex == keys_.unbuyable) {
        // Locked but not for sale. An unbuyable of 0 never matches, since Start and UpdateIndex
        // keep CurIndex at 1 or above.
        SetShown(BuyButton, false);
        SetShown(PlayButton, false);
        SetShown(PricePatch, false);
    } else {
        if (Text* t = PriceText.Get())
            if (CurIndex <= static_cast<int>(Prices.size()))
                t->text = std::to_string(Prices[static_cast<size_t>(CurIndex - 1)]);
        SetShown(BuyButton, true);
        SetShown(PlayButton, false);
        SetShown(PricePatch, true);
    }
    SetShown(Lock, model && !owned);
    ShowOnly(AllSpecs, CurIndex - 1);
}

void SelectionScreen::Buy() {
    // Only what the screen offers for sale: an owned entry is never paid for twice.
    if (!HasModel(CurIndex) || Owned(CurIndex) || CurIndex == keys_.unbuyable) return;
    // The size test guards the index after it. A negative price blocks the sale, while 0 passes
    // and costs nothing.
    if (CurIndex > static_cast<int>(Prices.size()) || Prices[static_cast<size_t>(CurIndex - 1)] < 0) {
        Log::Error(gameObject().name() + ": no price for entry " + std::to_string(CurIndex));
        return;
    }
    const int price = Prices[static_cast<size_t>(CurIndex - 1)];
    ProgressStore store;
    int balance = store.TotalMoney();
    // A balance equal to the price is enough: 500 coins for a price of 500 leaves 0. A shorter
    // balance opens the store menu with nothing written.
    if (balance < price) {
        if (MenuManager* m = MenuManager::instance.Get()) m->ShowMenu(static_cast<int>(Menu::Store));
        return;
    }
    store.SetTotalMoney(balance - price);
    store.prefs().SetString(OwnershipKey(CurIndex), ProgressKeys::kOwned);
    // Runs after both writes, so the new balance and the play button appear together.
    Refresh();
}

void TrainSelection::GotoLevel() {
    if (!Owned(CurIndex) || !HasModel(CurIndex)) {
        Log::Info("Locked");
        return;
    }
    // Records the choice without loading a scene, unlike the car screen's GotoLevel.
    ProgressStore().SetSelectedTrain(CurIndex);
}

void CarSelection::GotoLevel() {
    ProgressStore().SetSelectedCar(CurIndex);
    if (SceneManager* sm = SceneManager::TryGet()) sm->LoadScene("Loading");
}
