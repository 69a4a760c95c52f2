// Page switching with the loading cover, the first frame of the menu scene, going back, the exit page,
// links and the interstitial hook; the settings page's sliders and mute buttons.
#include "game/menus/menu_manager.h"

#include "game/menus/progress_store.h"
#include "tests/game/menus/menu_fixture.h"

namespace menus_test {
namespace {

// Drives the menu manager and the settings page through their public calls and checks what reaches
// the scene, the store, the listener volume and the hooks. The manager tests build hidden pages,
// then run one frame, in which the manager opens its default page; page changes and going back
// follow from there. The settings tests fill the store first, since the page reads it on opening,
// and then press buttons or move sliders. Listener volume, time scale, DefaultMenu and the hooks
// are shared by the whole process, so tests set them before building what reads them.
class MenuManagerTest : public MenuTest {
protected:
    // The manager with seven pages (the exit page is page 5), all hidden, as the menu scene has them.
    MenuManager& MakeMenu() {
        GameObject& g = ctx.Make("MenuManager");
        MenuManager* m = g.AddComponent<MenuManager>();
        for (int i = 0; i < 7; ++i) {
            // Pages are children of the canvas, not of the manager, so they outlive it unless they
            // are destroyed themselves.
            pages.push_back(&ctx.Make("Page" + std::to_string(i), canvasObject, false));
            m->AllMenus.emplace_back(pages.back());
        }
        cover = &ctx.Make("LoadingPanel", canvasObject, false);
        m->LoadingPanel = Handle<GameObject>(cover);
        // The same object is both page 5 of AllMenus and the exit page, so it can be shown in two
        // ways: ShowMenu(5) replaces the current page, while showExit(true) leaves that page
        // standing.
        m->ExitPage = Handle<GameObject>(pages[5]);
        money = &TextElement("Money", canvasObject);
        m->MoneyAvail = Handle<Text>(money);
        return *m;
    }
    // Gives the index of the one shown page, or -1 when none is. Once at -2 the result stays
    // there, so a third shown page cannot pass for a single one.
    int Shown() const {
        int shown = -1;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->activeSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;  // -2: more than one
        return shown;
    }

    std::vector<GameObject*> pages;
    GameObject* cover = nullptr;
    Text* money = nullptr;
};

TEST_F(MenuManagerTest, TheLoadingCoverGoesOverPages1256Only) {
    MenuManager& m = MakeMenu();
    // The default page opens in the first frame, so nothing can be checked before it has run.
    ctx.Frame();
    ASSERT_EQ(Shown(), 0);
    ASSERT_FALSE(cover->activeSelf()) << "the main menu opens without the cover";
    for (int page = 0; page < 7; ++page) {
        m.ShowMenu(page);
        const bool covered = page == 1 || page == 2 || page == 5 || page == 6;
        EXPECT_EQ(Shown(), page);
        EXPECT_EQ(cover->activeSelf(), covered) << "page " << page;
        // The two waits bracket the cover's 1.3 s: it must still be up at 1.2 s and gone at 1.2 +
        // 0.12 = 1.32 s. The little extra over 1.3 leaves room for the time advancing in whole
        // frames.
        ctx.RunFor(1.2f);
        EXPECT_EQ(cover->activeSelf(), covered) << "page " << page << " at 1.2 s";
        ctx.RunFor(0.12f);
        EXPECT_FALSE(cover->activeSelf()) << "page " << page << " after 1.3 s";
    }
    // A page the scene does not have is refused and the shown page stays.
    m.ShowMenu(7);
    EXPECT_EQ(Shown(), 6);
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Error, "MenuManager: no page 7 in AllMenus (7 pages)"));
}

TEST_F(MenuManagerTest, TheFirstFrameOpensOnTheDefaultPageWithTheStoredVolume) {
    struct Case {
        Menu defaultMenu;
        bool musicStored;
        float music;
        int coins;
        float volume;  // expected listener volume after the first frame
        bool cover;
    } cases[] = {
        {Menu::MainMenu, false, 0.0f, 0, 1.0f, false},        // a fresh store: "Music" becomes 1
        {Menu::TrainSelection, true, 0.3f, 250, 0.3f, true},  // back after a retry: trains, with the cover
        {Menu::Settings, true, 0.0f, 7, 0.0f, false},         // a stored 0 stays silent
    };
    HookModules();
    for (const Case& c : cases) {
        prefs().DeleteAll();
        if (c.musicStored) prefs().SetFloat("Music", c.music);
        prefs().SetInt("TotalMoney", c.coins);
        // DefaultMenu is static and outlives any manager, so it has to be set before the frame in
        // which the new manager reads it.
        MenuManager::DefaultMenu = c.defaultMenu;
        // The volume 0.5, the time scale 0 and the sleep timeout 0 differ from what every case
        // expects afterwards, so the checks below can pass only if the first frame really wrote
        // these values.
        AudioListener::SetVolume(0.5f);
        Time::SetTimeScale(0.0f);
        sleepTimeout = 0;
        // MakeMenu appends, so old entries would shift the indices and Shown would look at pages
        // already destroyed.
        pages.clear();
        MenuManager& m = MakeMenu();
        ctx.Frame();
        const int page = static_cast<int>(c.defaultMenu);
        EXPECT_EQ(Shown(), page);
        EXPECT_EQ(cover->activeSelf(), c.cover) << "page " << page;
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.volume) << "page " << page;
        EXPECT_FLOAT_EQ(prefs().GetFloat("Music"), c.musicStored ? c.music : 1.0f);
        // The store was emptied and no case writes "Sound", so the key can only come from the
        // menu's start.
        EXPECT_TRUE(prefs().HasKey("Sound"));
        EXPECT_EQ(money->text, std::to_string(c.coins));
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_EQ(sleepTimeout, -1) << "the screen never sleeps in the menus";
        // The static instance must follow the newest manager, although the one from the previous
        // case was destroyed.
        EXPECT_EQ(MenuManager::instance.Get(), &m);
        // Destroying the manager alone would leave its pages and cover on the canvas, so each is
        // destroyed as well before the next case builds its own.
        GameObject::Destroy(&m.gameObject());
        for (GameObject* p : pages) GameObject::Destroy(p);
        GameObject::Destroy(cover);
        ctx.Frame();
    }
}

TEST_F(MenuManagerTest, BackReturnsToThePageBefore) {
    MenuManager& m = MakeMenu();
    ctx.Frame();
    // A page left through Back is forgotten: after 1, 2, back to 1 and on to 3, going back gives 1
    // and not 2. Showing page 0 empties the trail, so Back after 4 and 0 stays on 0 instead of
    // returning to 4.
    struct Step {
        int show;  // -1: Back()
        int shown;
    } steps[] = {
        {1, 1}, {2, 2}, {-1, 1}, {3, 3}, {-1, 1}, {-1, 0}, {-1, 0},  // nothing before the main menu
        {4, 4}, {0, 0}, {-1, 0},                                     // the main menu forgets the way there
    };
    for (const Step& s : steps) {
        if (s.show >= 0) m.ShowMenu(s.show);
        else m.Back();
        EXPECT_EQ(Shown(), s.shown) << (s.show >= 0 ? "ShowMenu(" + std::to_string(s.show) + ")" : "Back()");
    }
}

TEST_F(MenuManagerTest, ExitPageQuitLinksAndTheInterstitialHook) {
    MenuManager& m = MakeMenu();
    ctx.Frame();
    m.showExit(true);
    EXPECT_TRUE(pages[5]->activeSelf());
    EXPECT_TRUE(pages[0]->activeSelf()) << "the question stands over the page it was asked on";
    m.showExit(false);
    EXPECT_FALSE(pages[5]->activeSelf());

    // Without the device module an address cannot be opened (and says so); quitting still ends the run.
    m.MoreGames();
    EXPECT_TRUE(
        ctx.log().Contains(LogLevel::Warning, "No device module in this build to open market://search?q=pub:Korvane"));
    m.quit();
    ctx.Frame();
    EXPECT_TRUE(Input::quitRequested());
    // The quit request stays set until it is cleared, so it is taken back before the same button
    // is tried with the hook in place.
    Input::ClearQuit();

    HookModules();
    m.MoreGames();
    m.quit();
    // Links on another component go out through the same OpenUrl hook, so both addresses land in
    // one list, in the order of the calls.
    ModeSelection& links = ctx.MakeWith<ModeSelection>("Links");
    links.OpenLink("https://korvane.example/news");
    EXPECT_EQ(opened, (std::vector<std::string>{"market://search?q=pub:Korvane", "https://korvane.example/news"}));
    // The first quit ran before HookModules and went to Input instead, so only the second one is
    // counted.
    EXPECT_EQ(quits, 1);

    m.ShowAd();
    EXPECT_TRUE(adCalls.empty()) << "no facade, no ad";
    // HookModules leaves the ad hooks alone. The facade is added while the manager is already
    // running and the next ShowAd finds it, so its presence must be asked for at each call and not
    // remembered from the start.
    AddAdFacade();
    m.ShowAd();
    EXPECT_EQ(adCalls, std::vector<std::string>{"ShowInterstitial"});
}

// ---------------------------------------------------------------- settings

class SettingsTest : public MenuTest {
protected:
    Settings& MakeSettings() {
        // Kept inactive until every handle is set, because the page fills its sliders and icons
        // when it opens.
        GameObject& page = ctx.Make("Settings", canvasObject, false);
        Settings* s = page.AddComponent<Settings>();
        // The order matters: entry 0 is the muted picture and entry 1 the audible one, matching
        // the 0 and 1 that SoundIcon and MusicIcon return.
        s->SoundSprites = {"icon_sound_off", "icon_sound"};
        s->MusicSprites = {"icon_music_off", "icon_music"};
        soundIcon = Element("SoundIcon", &page).GetComponent<Image>();
        musicIcon = Element("MusicIcon", &page).GetComponent<Image>();
        s->SoundButn = Handle<Image>(soundIcon);
        s->MusicButton = Handle<Image>(musicIcon);
        music = Element("MusicSlider", &page).AddComponent<Slider>();
        sound = Element("SoundSlider", &page).AddComponent<Slider>();
        s->MusicSlider = Handle<Slider>(music);
        s->SoundSlider = Handle<Slider>(sound);
        // Connected before the page opens, so a slider moved to its stored value during opening
        // could already reach UpdateAudioSettings. That is why another test checks that opening
        // leaves the stored values alone. The captured pointer stays good as long as the sliders
        // do, since they are children of the page that owns the component.
        music->onValueChanged.AddListener([s](const Value&) { s->UpdateAudioSettings(); });
        sound->onValueChanged.AddListener([s](const Value&) { s->UpdateAudioSettings(); });
        page.SetActive(true);
        ctx.Frame();
        return *s;
    }
    // 0 or 1 as the mute buttons show them.
    int Icon(const Image* i, const char* on) const { return i->sprite == on ? 1 : 0; }
    int SoundIcon() const { return Icon(soundIcon, "icon_sound"); }
    int MusicIcon() const { return Icon(musicIcon, "icon_music"); }

    Image* soundIcon = nullptr;
    Image* musicIcon = nullptr;
    Slider* music = nullptr;
    Slider* sound = nullptr;
};

TEST_F(SettingsTest, AFreshStoreStartsAtFullVolume) {
    MakeSettings();
    // The fallback of -1 tells a value that was really stored from a missing key.
    EXPECT_FLOAT_EQ(prefs().GetFloat("Music", -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(prefs().GetFloat("Sound", -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(music->value(), 1.0f);
    EXPECT_FLOAT_EQ(sound->value(), 1.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_EQ(SoundIcon(), 1);
    EXPECT_EQ(MusicIcon(), 1);
}

TEST_F(SettingsTest, TheMuteButtonsToggleTheOneVolumeAndOnlyTheirOwnIcon) {
    struct Step {
        // Names the call to make: "Mute" is the sound button, "Mute1" the music button, and
        // anything else runs UpdateAudioSettings, as a moved slider would.
        const char* what;
        float volume;
        int soundIcon, musicIcon;
    };
    struct Case {
        float storedMusic;
        float startVolume;
        std::vector<Step> steps;
    } cases[] = {
        // The sound button at music 0.4, then the music button: volume 1, not 0.4; the icons disagree.
        {0.4f, 0.4f, {{"Mute", 0.0f, 0, 1}, {"Mute1", 1.0f, 0, 1}}},
        {0.4f, 0.4f, {{"Mute1", 0.0f, 1, 0}, {"Mute1", 1.0f, 1, 1}, {"Mute", 0.0f, 0, 1}}},
        // The sliders re-apply "Music" while muted: un-muted unless "Music" is 0. Icons are left alone.
        {0.4f, 0.4f, {{"Mute", 0.0f, 0, 1}, {"Update", 0.4f, 0, 1}}},
        {0.0f, 0.0f, {{"Update", 0.0f, 0, 0}, {"Mute", 1.0f, 1, 0}, {"Update", 0.0f, 1, 0}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        prefs().DeleteAll();
        prefs().SetFloat("Music", c.storedMusic);
        // No manager exists in this test, so the volume that its first frame would take from
        // "Music" is set by hand. This must come before the page opens, as the icons are checked
        // against it straight away.
        AudioListener::SetVolume(c.startVolume);
        Settings& s = MakeSettings();
        EXPECT_EQ(SoundIcon(), c.startVolume != 0.0f ? 1 : 0) << "case " << i;
        EXPECT_EQ(MusicIcon(), c.startVolume != 0.0f ? 1 : 0) << "case " << i;
        // Steps build on each other. In the last case "Music" is 0: the update keeps the volume at
        // 0, Mute finds silence and raises it to 1 with the sound icon on, and the next update
        // drops it to 0 again while that icon stays on.
        for (const Step& step : c.steps) {
            std::string what = step.what;
            if (what == "Mute") s.Mute();
            else if (what == "Mute1") s.Mute1();
            else s.UpdateAudioSettings();
            EXPECT_FLOAT_EQ(AudioListener::volume(), step.volume) << "case " << i << " " << what;
            EXPECT_EQ(SoundIcon(), step.soundIcon) << "case " << i << " " << what;
            EXPECT_EQ(MusicIcon(), step.musicIcon) << "case " << i << " " << what;
        }
        EXPECT_FLOAT_EQ(prefs().GetFloat("Music"), c.storedMusic) << "muting stores nothing";
        GameObject::Destroy(&s.gameObject());
        ctx.Frame();
    }
}

TEST_F(SettingsTest, MovingASliderStoresBothAndAppliesMusic) {
    // Two different values, neither of them the default 1, so swapped keys or an ignored store
    // would show in the sliders.
    prefs().SetFloat("Music", 0.8f);
    prefs().SetFloat("Sound", 0.6f);
    Settings& s = MakeSettings();
    EXPECT_FLOAT_EQ(music->value(), 0.8f);
    EXPECT_FLOAT_EQ(sound->value(), 0.6f);
    EXPECT_FLOAT_EQ(prefs().GetFloat("Music"), 0.8f) << "opening the page writes nothing back";
    // SetValue fires the listener just as a dragged slider would. The update stores both sliders
    // but applies only the music value, so the volume is 0.8 and not 0.25.
    sound->SetValue(0.25f);
    EXPECT_FLOAT_EQ(prefs().GetFloat("Sound"), 0.25f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.8f) << "the sound slider sets no volume";
    music->SetValue(0.5f);
    EXPECT_FLOAT_EQ(prefs().GetFloat("Music"), 0.5f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);

    HookModules();
    // Set after the page has opened, so this also shows that the address is read at the moment of
    // the call.
    s.PrivacyUrl = "https://korvane.example/rail/privacy";
    s.Prviacy();
    EXPECT_EQ(opened, std::vector<std::string>{"https://korvane.example/rail/privacy"});
}

// The anti-aliasing button walks the five choices round, stores each and hands it to the renderer;
// the label says what is drawn when the driver gave less than asked.
TEST_F(SettingsTest, TheAntiAliasingButtonCyclesStoresAndApplies) {
    std::vector<std::string> applied;
    std::string inUse = "fxaa";
    MenuSeams::SetAntiAliasing = [&](const std::string& mode) {
        applied.push_back(mode);
        inUse = mode == "auto" ? "fxaa" : mode == "msaa4" ? "msaa2" : mode;  // a driver with 2x at most
        // False reports that the driver did not give what was asked. The choice is still stored as
        // "msaa4", and the label adds what is really in use.
        return mode != "msaa4";
    };
    MenuSeams::AntiAliasingInUse = [&] { return inUse; };
    Settings& s = MakeSettings();
    Text& label = TextElement("SmoothLabel", &s.gameObject());
    // The label is attached after the page has opened, so its first text needs an explicit
    // ShowAntiAliasing.
    s.AntiAliasingLabel = Handle<Text>(&label);
    s.ShowAntiAliasing();
    // Nothing is stored yet, and a missing choice counts as auto.
    EXPECT_EQ(label.text, "SMOOTH EDGES: AUTO (FXAA)");
    struct Step {
        const char* stored;
        const char* label;
    } steps[] = {{"off", "SMOOTH EDGES: OFF"},
                 {"fxaa", "SMOOTH EDGES: FXAA"},
                 {"msaa2", "SMOOTH EDGES: 2X MSAA"},
                 {"msaa4", "SMOOTH EDGES: 4X MSAA (MSAA2)"},
                 {"auto", "SMOOTH EDGES: AUTO (FXAA)"}};
    // The walk starts from auto, so the first press gives off and the fifth comes round to auto
    // again. Brackets appear only where the mode in use differs from the choice: msaa4 runs as
    // msaa2 and says so, while fxaa runs as itself and needs none.
    for (const Step& st : steps) {
        s.NextAntiAliasing();
        EXPECT_EQ(prefs().GetString("AntiAliasing"), st.stored);
        EXPECT_EQ(applied.back(), st.stored);
        EXPECT_EQ(label.text, st.label);
    }
    // The list was started before the page opened, so five entries for five presses prove that
    // neither opening the page nor drawing the label applies a mode.
    EXPECT_EQ(applied.size(), 5u);
    // Both hooks refer to local variables of this test, so they are removed before those variables
    // go away.
    MenuSeams::SetAntiAliasing = nullptr;
    MenuSeams::AntiAliasingInUse = nullptr;
}

// The 3D resolution and shadow buttons walk their choices round the same way; under auto the label
// says what the renderer picked.
TEST_F(SettingsTest, TheResolutionAndShadowButtonsCycleStoreAndApply) {
    std::vector<std::string> scales, shadows;
    MenuSeams::SetRenderScale = [&](const std::string& v) {
        scales.push_back(v);
        return true;
    };
    // Stands for a renderer that picks half resolution under auto, or before anything has been
    // set, and otherwise uses exactly what it was given.
    MenuSeams::RenderScaleInUse = [&] { return scales.empty() || scales.back() == "auto" ? "0.5" : scales.back(); };
    MenuSeams::SetShadows = [&](const std::string& v) {
        shadows.push_back(v);
        return true;
    };
    MenuSeams::ShadowsInUse = [&] { return shadows.empty() || shadows.back() == "auto" ? "off" : shadows.back(); };
    Settings& s = MakeSettings();
    Text& scaleLabel = TextElement("ScaleLabel", &s.gameObject());
    Text& shadowLabel = TextElement("ShadowLabel", &s.gameObject());
    s.RenderScaleLabel = Handle<Text>(&scaleLabel);
    s.ShadowsLabel = Handle<Text>(&shadowLabel);
    s.ShowRenderScale();
    s.ShowShadows();
    EXPECT_EQ(scaleLabel.text, "3D RESOLUTION: AUTO (50%)");
    EXPECT_EQ(shadowLabel.text, "SHADOWS: AUTO (OFF)");
    struct Step {
        const char* stored;
        const char* label;
    };
    // Holds references to the lists and labels, so each check sees what the latest press did. The
    // member pointer lets one loop press both kinds of button.
    struct Button {
        void (Settings::*next)();
        const char* key;
        std::vector<std::string>& applied;
        Text& label;
        std::vector<Step> steps;
    } buttons[] = {
        {&Settings::NextRenderScale,
         "RenderScale",
         scales,
         scaleLabel,
         {{"1", "3D RESOLUTION: 100%"},
          {"0.75", "3D RESOLUTION: 75%"},
          {"0.5", "3D RESOLUTION: 50%"},
          {"auto", "3D RESOLUTION: AUTO (50%)"}}},
        {&Settings::NextShadows,
         "Shadows",
         shadows,
         shadowLabel,
         {{"off", "SHADOWS: OFF"},
          {"low", "SHADOWS: LOW"},
          {"high", "SHADOWS: HIGH"},
          {"auto", "SHADOWS: AUTO (OFF)"}}},
    };
    // Each walk starts at auto and ends there. Choosing "0.5" by hand gives a plain 50%, while
    // auto, drawn at the same scale, shows it in brackets.
    for (Button& b : buttons) {
        for (const Step& st : b.steps) {
            (s.*b.next)();
            EXPECT_EQ(prefs().GetString(b.key), st.stored);
            // Stops the test if nothing was applied, because calling back() on an empty vector is
            // undefined.
            ASSERT_FALSE(b.applied.empty());
            EXPECT_EQ(b.applied.back(), st.stored);
            EXPECT_EQ(b.label.text, st.label);
        }
        // One entry for each press, so writing the labels earlier applied nothing.
        EXPECT_EQ(b.applied.size(), b.steps.size()) << b.key;
    }
}

}  // namespace
}  // namespace menus_test
