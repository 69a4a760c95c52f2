// The menu scene's pages and the audio settings page: MenuManager switches the pages (with a short
// loading cover over the heavier ones), shows the coin balance, applies the stored music volume and
// offers the exit page, the interstitial hook and the maker's other apps. Settings holds the two volume
// sliders and mute buttons; ModeSelection opens the address its button names.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Image;
class Slider;
class Text;
}  // namespace engine

// The pages, by their index in MenuManager.AllMenus. Further pages follow: 5 is the exit page, 6 the
// car selection.
enum class Menu { MainMenu = 0, TrainSelection = 1, LevelSelection = 2, Store = 3, Settings = 4 };

class MenuManager : public engine::Component {
public:
    // How long the loading cover stays over a switch to a heavier page.
    static constexpr float kLoadingCoverSeconds = 1.3f;

    engine::Handle<engine::GameObject> LoadingPanel;
    engine::Handle<engine::GameObject> ExitPage;
    engine::Handle<engine::Text> MoneyAvail;
    std::vector<engine::Handle<engine::GameObject>> AllMenus;
    // The maker's page of apps in the store.
    std::string MoreGamesUrl = "market://search?q=pub:Korvane";

    // The menu manager of the loaded menu scene (empty once that scene is gone).
    static inline engine::Handle<MenuManager> instance;
    // The page the menu scene opens on; the results screen sets it before coming back here.
    static inline Menu DefaultMenu = Menu::MainMenu;

    void Start() override;

    void ShowMenu(int menu);
    // The page shown before this one (the main menu when there is none).
    void Back();
    void showExit(bool show);
    void quit();
    void MoreGames();
    void ShowAd();
    void closeLoading();

    // The page shown now, -1 before the first.
    int currentMenu() const { return current_; }

private:
    void Show(int menu);
    void RefreshMoney();
    int current_ = -1;
    std::vector<int> history_;
};

class Settings : public engine::Component {
public:
    // Element 0: the button's icon while the volume is 0; element 1: otherwise. Sprite names.
    std::vector<std::string> SoundSprites;
    std::vector<std::string> MusicSprites;
    engine::Handle<engine::Image> SoundButn;
    engine::Handle<engine::Image> MusicButton;
    engine::Handle<engine::Slider> MusicSlider;
    engine::Handle<engine::Slider> SoundSlider;
    std::string PrivacyUrl = "https://korvane.example/rail/privacy";
    engine::Handle<engine::Text> AntiAliasingLabel;  // shows the choice, e.g. "SMOOTH EDGES: FXAA"
    engine::Handle<engine::Text> RenderScaleLabel;   // e.g. "3D RESOLUTION: AUTO (50%)"
    engine::Handle<engine::Text> ShadowsLabel;       // e.g. "SHADOWS: HIGH"

    void Start() override;

    void Mute();   // the sound button
    void Mute1();  // the music button
    void UpdateAudioSettings();
    void Prviacy();
    // The anti-aliasing button: the next of auto, off, fxaa, msaa2, msaa4, stored and applied.
    void NextAntiAliasing();
    void ShowAntiAliasing();
    // The 3D resolution button: the next of auto, 1, 0.75, 0.5 of the screen's, stored and applied.
    void NextRenderScale();
    void ShowRenderScale();
    // The shadows button: the next of auto, off, low, high, stored and applied.
    void NextShadows();
    void ShowShadows();

private:
    static void ShowIcon(const engine::Handle<engine::Image>& button, const std::vector<std::string>& sprites,
                         int which);
};

class ModeSelection : public engine::Component {
public:
    void OpenLink(std::string link);
};
