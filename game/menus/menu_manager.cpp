// Page switching, the loading cover, the coin balance and the audio settings of the menu scene.
#include "game/menus/menu_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "engine/audio/audio.h"
#include "engine/ui/ui.h"
#include "game/menus/menu_seams.h"
#include "game/menus/progress_store.h"

using namespace engine;

namespace {

void SetShown(const Handle<GameObject>& h, bool on) {
    if (GameObject* g = h.Get()) g->SetActive(on);
}

// Pages that take a moment to build behind the cover: trains, levels, and the two extra pages.
bool CoveredPage(int menu) { return menu == 1 || menu == 2 || menu == 5 || menu == 6; }

// A back stack longer than this only remembers the latest pages.
constexpr size_t kHistory = 16;

}  // namespace

// ---------------------------------------------------------------- menu manager

void MenuManager::Start() {
    MenuSeams::KeepScreenAwake();
    // The time scale is global, so a value set before this scene would otherwise carry over into
    // the menu.
    Time::SetTimeScale(1.0f);
    ShowMenu(static_cast<int>(DefaultMenu));
    instance = Handle<MenuManager>(this);
    RefreshMoney();
    ProgressStore store;
    // The defaults have to be in place before Music() is read for the listener's volume.
    store.EnsureAudioDefaults();
    AudioListener::SetVolume(store.Music());
}

void MenuManager::ShowMenu(int menu) {
    if (menu < 0 || menu >= static_cast<int>(AllMenus.size())) {
        Log::Error("MenuManager: no page " + std::to_string(menu) + " in AllMenus (" + std::to_string(AllMenus.size()) +
                   " pages)");
        return;
    }
    // The main menu is the root, so reaching it forgets the way back. Otherwise the page being
    // left is remembered, unless none was shown yet or the same page is asked for again. Going
    // from the main menu to page A and then B leaves the main menu and A in the history, and Back
    // returns to A.
    if (menu == static_cast<int>(Menu::MainMenu)) history_.clear();
    else if (current_ >= 0 && current_ != menu) history_.push_back(current_);
    // One call adds at most one page, so dropping the oldest is enough to stay within the limit.
    if (history_.size() > kHistory) history_.erase(history_.begin());
    Show(menu);
}

void MenuManager::Back() {
    int to = static_cast<int>(Menu::MainMenu);
    if (!history_.empty()) {
        to = history_.back();
        history_.pop_back();
    }
    if (to < 0 || to >= static_cast<int>(AllMenus.size())) to = static_cast<int>(Menu::MainMenu);
    if (to == current_) return;
    // Goes to Show rather than ShowMenu: that would push the page being left, and two Backs in a
    // row would swing between the same two pages.
    Show(to);
}

// Indexes AllMenus without a check, so callers must have tested the range, as ShowMenu and Back
// do.
void MenuManager::Show(int menu) {
    for (const auto& page : AllMenus) SetShown(page, false);
    SetShown(AllMenus[static_cast<size_t>(menu)], true);
    current_ = menu;
    // A purchase on another page may have changed the balance since the scene started.
    RefreshMoney();
    if (CoveredPage(menu)) {
        SetShown(LoadingPanel, true);
        // Invoke finds the method by this string, so renaming closeLoading means changing it here
        // as well.
        Invoke("closeLoading", kLoadingCoverSeconds);
    }
}

void MenuManager::closeLoading() { SetShown(LoadingPanel, false); }

void MenuManager::showExit(bool show) { SetShown(ExitPage, show); }

void MenuManager::quit() { MenuSeams::QuitGame(); }

void MenuManager::MoreGames() { MenuSeams::Open(MoreGamesUrl); }

void MenuManager::ShowAd() { MenuSeams::AskInterstitial(); }

void MenuManager::RefreshMoney() {
    if (Text* t = MoneyAvail.Get()) t->text = std::to_string(ProgressStore().TotalMoney());
}

// ---------------------------------------------------------------- settings

void Settings::Start() {
    ProgressStore store;
    store.EnsureAudioDefaults();
    // Showing the stored values is not a change by the player: nothing is written back.
    if (Slider* s = MusicSlider.Get()) s->SetValueWithoutNotify(store.Music());
    if (Slider* s = SoundSlider.Get()) s->SetValueWithoutNotify(store.Sound());
    // The sprite lists hold the silent icon at 0 and the sounding one at 1. Both buttons read the
    // same listener volume, so they start out alike.
    int icon = AudioListener::volume() != 0.0f ? 1 : 0;
    ShowIcon(SoundButn, SoundSprites, icon);
    ShowIcon(MusicButton, MusicSprites, icon);
    ShowAntiAliasing();
    ShowRenderScale();
    ShowShadows();
}

namespace {
// The next of `choices` after `now` (the first when `now` is not among them).
template <size_t N>
std::string NextChoice(const std::array<const char*, N>& choices, const std::string& now) {
    size_t i = 0;
    while (i < N && now != choices[i]) ++i;
    return choices[(i + 1) % N];
}
// "0.75" -> "75%"; "AUTO" for "auto".
std::string ScaleLabel(const std::string& scale) {
    if (scale == "auto") return "AUTO";
    char* end = nullptr;
    double v = std::strtod(scale.c_str(), &end);
    // Text that is not wholly a number is shown as it stands: nothing parsed, or characters left
    // over as in "0.75x".
    if (end == scale.c_str() || *end) return scale;
    // Rounding matters because a product such as 0.29 * 100 can land just under 29 and would be
    // cut to 28.
    return std::to_string(std::lround(v * 100.0)) + "%";
}
std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void Settings::NextAntiAliasing() {
    ProgressStore store;
    std::string next = NextChoice(ProgressStore::kAntiAliasingChoices, store.AntiAliasing());
    // Stored first, applied second, shown last: the label reads back both the stored choice and
    // the mode in use. If no setter is installed, the choice is still kept.
    store.SetAntiAliasing(next);
    if (MenuSeams::SetAntiAliasing) MenuSeams::SetAntiAliasing(next);
    ShowAntiAliasing();
}

void Settings::ShowAntiAliasing() {
    Text* t = AntiAliasingLabel.Get();
    if (!t) return;
    std::string chosen = ProgressStore().AntiAliasing();
    std::string label = chosen == "auto"    ? "AUTO"
                        : chosen == "off"   ? "OFF"
                        : chosen == "fxaa"  ? "FXAA"
                        : chosen == "msaa2" ? "2X MSAA"
                                            : "4X MSAA";
    // Auto, or a mode the driver lowered: say what is drawn.
    if (MenuSeams::AntiAliasingInUse) {
        std::string used = MenuSeams::AntiAliasingInUse();
        // A stored "msaa2" drawn as "off" reads "2X MSAA (OFF)"; when the two agree, no bracket is
        // added.
        if (used != chosen) label += " (" + Upper(used) + ")";
    }
    t->text = "SMOOTH EDGES: " + label;
}

void Settings::NextRenderScale() {
    ProgressStore store;
    std::string next = NextChoice(ProgressStore::kRenderScaleChoices, store.RenderScale());
    store.SetRenderScale(next);
    if (MenuSeams::SetRenderScale) MenuSeams::SetRenderScale(next);
    ShowRenderScale();
}

// A fixed choice is shown without a bracket, and "auto" drawn at 0.75 reads "AUTO (75%)".
void Settings::ShowRenderScale() {
    Text* t = RenderScaleLabel.Get();
    if (!t) return;
    std::string chosen = ProgressStore().RenderScale();
    std::string label = ScaleLabel(chosen);
    // Auto: say what is drawn.
    if (chosen == "auto" && MenuSeams::RenderScaleInUse)
        label += " (" + ScaleLabel(MenuSeams::RenderScaleInUse()) + ")";
    t->text = "3D RESOLUTION: " + label;
}

void Settings::NextShadows() {
    ProgressStore store;
    std::string next = NextChoice(ProgressStore::kShadowsChoices, store.Shadows());
    store.SetShadows(next);
    if (MenuSeams::SetShadows) MenuSeams::SetShadows(next);
    ShowShadows();
}

void Settings::ShowShadows() {
    Text* t = ShadowsLabel.Get();
    if (!t) return;
    std::string chosen = ProgressStore().Shadows();
    // The label is the stored word in capitals, so a new shadow choice needs no new text here,
    // unlike in ShowAntiAliasing.
    std::string label = Upper(chosen);
    if (chosen == "auto" && MenuSeams::ShadowsInUse) label += " (" + Upper(MenuSeams::ShadowsInUse()) + ")";
    t->text = "SHADOWS: " + label;
}

void Settings::ShowIcon(const Handle<Image>& button, const std::vector<std::string>& sprites, int which) {
    Image* img = button.Get();
    if (!img) return;
    // The sprite lists may be shorter than the icons need; the button then keeps its current
    // picture and the log names it.
    if (which < 0 || which >= static_cast<int>(sprites.size())) {
        Log::Error("Settings: no icon " + std::to_string(which) + " for " + img->gameObject().name());
        return;
    }
    img->sprite = sprites[static_cast<size_t>(which)];
}

void Settings::Mute() {
    // `on` is the state after the tap: silence before means sound now. Nothing is stored, so the
    // switch lasts until the volume is next set, for instance by UpdateAudioSettings.
    bool on = AudioListener::volume() == 0.0f;
    AudioListener::SetVolume(on ? 1.0f : 0.0f);
    ShowIcon(SoundButn, SoundSprites, on ? 1 : 0);
}

void Settings::Mute1() {
    // Works on the same listener volume as Mute and redraws the music button instead.
    bool on = AudioListener::volume() == 0.0f;
    AudioListener::SetVolume(on ? 1.0f : 0.0f);
    ShowIcon(MusicButton, MusicSprites, on ? 1 : 0);
}

void Settings::UpdateAudioSettings() {
    ProgressStore store;
    if (Slider* s = SoundSlider.Get()) store.SetSound(s->value());
    if (Slider* s = MusicSlider.Get()) store.SetMusic(s->value());
    // The listener follows the music level alone; the sound level is just stored here. Reading it
    // back from the store also covers a missing music slider, which leaves the stored value in
    // force.
    AudioListener::SetVolume(store.Music());
}

void Settings::Prviacy() { MenuSeams::Open(PrivacyUrl); }

// ---------------------------------------------------------------- links

void ModeSelection::OpenLink(std::string link) { MenuSeams::Open(link); }
