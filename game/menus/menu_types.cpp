// Scene-file names of the menu components, their fields and operations.
#include "game/menus/menu_types.h"

#include "engine/audio/audio.h"
#include "engine/ui/ui.h"
#include "game/menus/level_selection.h"
#include "game/menus/menu_manager.h"
#include "game/menus/menu_widgets.h"
#include "game/menus/train_selection.h"
#include "game/sounds/game_sounds.h"

using namespace engine;

namespace {

// Shared by TrainSelection and CarSelection, which declare these members under the same names. The
// price list is the exception on the scene side: the member is Prices in both types, so the caller
// passes the field name to register it under. The builder comes in by reference so that the caller
// can go on adding its own operations afterwards.
template <class T>
void SelectionFields(TypeBuilder<T>& b, const char* prices) {
    using Objects = std::vector<Handle<GameObject>>;
    // The word template is required because b depends on T; without it the compiler would read the
    // angle bracket as a less-than sign. UpdateIndex, at the end of the chain, is registered
    // through a lambda that takes the bool out of the passed value.
    b.template Field<Objects>("AllCars", &T::AllCars)
        .template Field<Objects>("AllSpecs", &T::AllSpecs)
        .template Field<Handle<GameObject>>("PricePatch", &T::PricePatch)
        .template Field<Handle<Text>>("PriceText", &T::PriceText)
        .template Field<Handle<Text>>("MoneyAvail", &T::MoneyAvail)
        .template Field<Handle<GameObject>>("BuyButton", &T::BuyButton)
        .template Field<Handle<GameObject>>("PlayButton", &T::PlayButton)
        .template Field<Handle<GameObject>>("Lock", &T::Lock)
        .template Field<int>("CurIndex", &T::CurIndex)
        .template Field<std::vector<int>>(prices, &T::Prices)
        .template Field<Handle<GameObject>>("RopeObj", &T::RopeObj)
        .template Field<Handle<GameObject>>("Placeholder", &T::Placeholder)
        .template Field<Handle<GameObject>>("Showroom", &T::Showroom)
        .template Field<Handle<Text>>("IndexText", &T::IndexText)
        .OpFn("UpdateIndex", ArgKind::Bool, [](T& s, const Value& v) { s.UpdateIndex(std::get<bool>(v)); });
}

}  // namespace

// The quoted names are the ones scene files use, so a C++ member can be renamed freely while its
// string has to stay as existing scenes spell it. A new field or operation stays unknown to scenes
// until it is added here.
void RegisterMenuTypes() {
    // Set before the work starts, so a second call, even one made during the registrations below,
    // returns at once instead of registering the types twice.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterUiTypes();
    RegisterAudioTypes();
    RegisterGameSounds();
    RegisterMenuSprites();

    // The statics instance and DefaultMenu are left out, as are current_ and history_: they are
    // runtime state that code sets, not scene data. The operations differ in what they take:
    // ShowMenu needs a page index, showExit a bool, the others nothing.
    TypeBuilder<MenuManager>("MenuManager")
        .Field("LoadingPanel", &MenuManager::LoadingPanel)
        .Field("ExitPage", &MenuManager::ExitPage)
        .Field("MoneyAvail", &MenuManager::MoneyAvail)
        .Field("AllMenus", &MenuManager::AllMenus)
        .Field("MoreGamesUrl", &MenuManager::MoreGamesUrl)
        .Op("ShowMenu", &MenuManager::ShowMenu)
        .Op("Back", &MenuManager::Back)
        .Op("showExit", &MenuManager::showExit)
        .Op("quit", &MenuManager::quit)
        .Op("MoreGames", &MenuManager::MoreGames)
        .Op("ShowAd", &MenuManager::ShowAd)
        .Op("closeLoading", &MenuManager::closeLoading);

    // Fields and operations may be mixed in one chain, as here. ShowAntiAliasing, ShowRenderScale
    // and ShowShadows get no scene name; a button is given the matching Next operation instead.
    TypeBuilder<Settings>("Settings")
        .Field("SoundSprites", &Settings::SoundSprites)
        .Field("MusicSprites", &Settings::MusicSprites)
        .Field("SoundButn", &Settings::SoundButn)
        .Field("MusicButton", &Settings::MusicButton)
        .Field("MusicSlider", &Settings::MusicSlider)
        .Field("SoundSlider", &Settings::SoundSlider)
        .Field("PrivacyUrl", &Settings::PrivacyUrl)
        .Op("Mute", &Settings::Mute)
        .Op("Mute1", &Settings::Mute1)
        .Op("UpdateAudioSettings", &Settings::UpdateAudioSettings)
        .Field("AntiAliasingLabel", &Settings::AntiAliasingLabel)
        .Op("Prviacy", &Settings::Prviacy)
        .Op("NextAntiAliasing", &Settings::NextAntiAliasing)
        .Field("RenderScaleLabel", &Settings::RenderScaleLabel)
        .Field("ShadowsLabel", &Settings::ShadowsLabel)
        .Op("NextRenderScale", &Settings::NextRenderScale)
        .Op("NextShadows", &Settings::NextShadows);

    // No fields: the address arrives as the operation's argument, so one component can serve
    // several buttons with different links.
    TypeBuilder<ModeSelection>("ModeSelection").Op("OpenLink", &ModeSelection::OpenLink);

    TypeBuilder<LevelSelection>("LevelSelection")
        .Field("Levels", &LevelSelection::Levels)
        .Field("curLevel", &LevelSelection::curLevel)
        .Op("ChangeLevel", &LevelSelection::ChangeLevel);

    // Data only: no operation is registered, so a scene can fill in a level button but has no name
    // here by which to call it.
    TypeBuilder<LevelButton>("LevelButton")
        .Field("LevelText", &LevelButton::LevelText)
        .Field("LevelNum", &LevelButton::LevelNum)
        .Field("Lock", &LevelButton::Lock)
        .Field("Stars", &LevelButton::Stars)
        .Field("LevelToLoad", &LevelButton::LevelToLoad)
        .Field("ComingSoon", &LevelButton::ComingSoon);

    // A named builder, unlike the temporaries above, because SelectionFields takes a non-const
    // reference and a temporary cannot bind to one.
    TypeBuilder<TrainSelection> trains("TrainSelection");
    SelectionFields(trains, "TrainPrices");
    trains.Op("UpdateTrains", &TrainSelection::UpdateTrains)
        .Op("BuyTrain", &TrainSelection::BuyTrain)
        .Op("GotoLevel", &TrainSelection::GotoLevel);

    // Differs from the trains in the price field's name and in its operations. The object lists
    // keep the names AllCars and AllSpecs for both types, so a TrainSelection in a scene uses
    // AllCars as well.
    TypeBuilder<CarSelection> cars("CarSelection");
    SelectionFields(cars, "CarPrices");
    cars.Op("UpdateCars", &CarSelection::UpdateCars)
        .Op("BuyCar", &CarSelection::BuyCar)
        .Op("GotoLevel", &CarSelection::GotoLevel);

    TypeBuilder<Turntable>("Turntable")
        .Field("degreesPerSecond", &Turntable::degreesPerSecond)
        .Field("axis", &Turntable::axis);

    // The private rest_ list is not scene data. Awake fills it from these five lists, so they must
    // hold their parts before Awake runs.
    TypeBuilder<PageEntrance>("PageEntrance")
        .Field("fromLeft", &PageEntrance::fromLeft)
        .Field("fromRight", &PageEntrance::fromRight)
        .Field("fromTop", &PageEntrance::fromTop)
        .Field("fromBottom", &PageEntrance::fromBottom)
        .Field("popIn", &PageEntrance::popIn)
        .Field("distance", &PageEntrance::distance)
        .Field("duration", &PageEntrance::duration)
        .Field("step", &PageEntrance::step);

    // GrantCoins has no scene name, so a button wired by name reaches the reward through
    // WatchAdForCoins and its ad.
    TypeBuilder<StorePage>("StorePage")
        .Field("RewardCoins", &StorePage::RewardCoins)
        .Field("RewardButton", &StorePage::RewardButton)
        .Field("MoneyAvail", &StorePage::MoneyAvail)
        .Op("WatchAdForCoins", &StorePage::WatchAdForCoins);
}
