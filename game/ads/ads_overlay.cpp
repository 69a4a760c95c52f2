// The ads' overlay: synced from the services every frame (in real time, so a frozen game still
// shows and closes its ads).
#include "game/ads/ads_overlay.h"

#include "engine/scene/scene.h"
#include "engine/services/services.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_manager.h"
#include "game/menus/level_selection.h"
#include "game/menus/progress_store.h"
#include "game/menus/train_selection.h"

using namespace engine;

namespace {

// The alpha of 0.86 lets the game show faintly through the cover behind the full-screen ad and the
// consent dialog; the other colours are opaque.
const Vec4 kDim{0.02f, 0.03f, 0.06f, 0.86f};
const Vec4 kPanel{0.12f, 0.15f, 0.22f, 1.0f};
const Vec4 kAccent{0.95f, 0.72f, 0.20f, 1.0f};
const Vec4 kCream{0.97f, 0.94f, 0.86f, 1.0f};
const Vec4 kMuted{0.70f, 0.74f, 0.80f, 1.0f};

// A second handle to the canvas object, kept outside the class so that the static Find can reach
// it without an overlay instance. Build sets it, so the overlay built last is the one searched.
Handle<GameObject> g_root;

// Every object under the canvas is made here, with its RectTransform set up before it may be
// switched off. The parent supplies the engine, so parts land in the same engine as the overlay.
GameObject& Element(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                    Vec2 size, bool active = true) {
    GameObject* g = parent.engine().CreateObject(name);
    g->transform().SetParent(&parent.transform(), false);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    if (!active) g->SetActive(false);
    return *g;
}

// `pos` is an offset from the parent's centre with y pointing up: titles sit at positive y, dialog
// buttons at negative y.
GameObject& Centred(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size, bool active = true) {
    return Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size, active);
}

// The anchors lie on opposite corners and the size adds nothing to them, so the object follows its
// parent's size on any screen.
GameObject& Filling(GameObject& parent, const std::string& name, bool active = true) {
    return Element(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, active);
}

// `raycast` decides whether the rectangle takes touches. Panels and covers pass true, so a tap on
// them does not reach what lies behind.
Image& Fill(GameObject& g, Vec4 colour, bool raycast = false) {
    auto* img = g.AddComponent<Image>();
    img->color = colour;
    img->raycastTarget = raycast;
    return *img;
}

// Labels never take touches, so a tap on the words of a button reaches the button beneath them.
Text& Label(GameObject& parent, const std::string& name, const std::string& words, float size, Vec4 colour, Vec2 pos,
            Vec2 box) {
    GameObject& g = Centred(parent, name, pos, box);
    auto* t = g.AddComponent<Text>();
    t->text = words;
    t->fontSize = size;
    t->color = colour;
    t->alignment = TextAnchor::MiddleCenter;
    t->raycastTarget = false;
    return *t;
}

// Builds a filled rectangle, its Button and a child named "Label". Sync rewrites one such label by
// that name, so the name must stay.
template <class F>
GameObject& ButtonAt(GameObject& parent, const std::string& name, const std::string& words, Vec2 pos, Vec2 size,
                     Vec4 colour, F onClick) {
    GameObject& g = Centred(parent, name, pos, size);
    Fill(g, colour, true);
    auto* b = g.AddComponent<Button>();
    // The handler is copied into the listener because the listener lives on after this call
    // returns.
    b->onClick.AddListener([onClick](const Value&) { onClick(); });
    // Letters are 45% of the button's height, so a 64-unit button gets 28.8. The bright accent
    // colour takes dark letters, the other fills take cream ones.
    Label(g, "Label", words, size.y * 0.45f, colour == kAccent ? kPanel : kCream, {0, 0}, size);
    return g;
}

// Asked again at each use and tested for null by the callers, so no handler holds on to services
// that have gone.
Services* Svc() { return Services::Current(); }

// Anchors and pivot of a view at one of the network's positions.
Vec2 Corner(AdViewPosition p) {
    switch (p) {
        case AdViewPosition::Top: return {0.5f, 1.0f};
        case AdViewPosition::Bottom: return {0.5f, 0.0f};
        case AdViewPosition::TopLeft: return {0.0f, 1.0f};
        case AdViewPosition::TopRight: return {1.0f, 1.0f};
        case AdViewPosition::BottomLeft: return {0.0f, 0.0f};
        case AdViewPosition::BottomRight: return {1.0f, 0.0f};
        case AdViewPosition::Center: return {0.5f, 0.5f};
    }
    // Reached only by a value outside the enum, which is possible because the controller makes
    // positions by casting a number. Such a view goes to the centre.
    return {0.5f, 0.5f};
}

// A missing root, path or Text component is passed over silently, so Sync can write without
// testing each part first.
void SetText(GameObject* root, const std::string& path, const std::string& words) {
    if (!root) return;
    if (Transform* t = root->transform().Find(path))
        if (Text* x = t->gameObject().GetComponent<Text>()) x->text = words;
}

// Accepts a null root, so lookups can be chained: if "Consent" is missing, the search for "Dialog"
// beneath it gives null too.
GameObject* Child(GameObject* root, std::string_view path) {
    if (!root) return nullptr;
    Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

// Sync calls this every frame, so the object is touched only when its state changes. It compares
// the object's own switch, not the parent's, so a child is set correctly even under a hidden
// parent.
void Show(GameObject* g, bool on) {
    if (g && g->activeSelf() != on) g->SetActive(on);
}

}  // namespace

// Gives only what is visible now: an object that is switched off, or lies under one that is, comes
// back as null. A script therefore cannot press a button the player would not see.
GameObject* AdsOverlay::Find(std::string_view path) {
    GameObject* root = g_root.Get();
    if (!root || !root->activeInHierarchy()) return nullptr;
    GameObject* g = Child(root, path);
    return g && g->activeInHierarchy() ? g : nullptr;
}

// The scene listener captures `this`, so its id is kept for OnDestroy to remove it; left in place,
// it would call into a dead overlay at the next scene load.
void AdsOverlay::Awake() {
    Build();
    RefreshCreatives();
    // The overlay outlives the scenes, the player's progress does not stand still: a level won or a
    // train bought is advertised no more once the next scene is up.
    if (SceneManager* scenes = SceneManager::TryGet())
        sceneListener_ = scenes->AddSceneLoadedListener([this](Scene&, LoadSceneMode) { RefreshCreatives(); });
}

// An id of -1 means no listener was added, as when no scene manager existed at Awake. The manager
// is looked up again because it may have gone before the overlay.
void AdsOverlay::OnDestroy() {
    if (sceneListener_ < 0) return;
    if (SceneManager* scenes = SceneManager::TryGet()) scenes->RemoveSceneLoadedListener(sceneListener_);
    sceneListener_ = -1;
}

// Hands over a freshly built list, so adverts that no longer apply drop out.
void AdsOverlay::RefreshCreatives() {
    if (Services* s = Svc()) s->ads().SetCreatives(HouseCreatives());
}

// Yields at most three adverts in a fixed order: next level, next train, rating. The last is added
// without a condition, so the list is never empty.
std::vector<Creative> AdsOverlay::HouseCreatives() {
    ProgressStore store;
    std::vector<Creative> out;
    // Level 1 is open from the start, though the store only records it once the level page has
    // been opened.
    int unlocked = std::max(store.LevelsUnlocked(), 1);
    // With 4 levels unlocked the advert reads "Level 5 awaits" and "Win level 4 to open the next
    // line." Once the last level is unlocked there is no next one, and the advert is left out.
    if (unlocked < LevelSelection::kLevelCount)
        out.push_back({"Level " + std::to_string(unlocked + 1) + " awaits",
                       "Win level " + std::to_string(unlocked) + " to open the next line.", ""});
    // Train 1 is every player's from the start, though the store only records it once the train
    // page has been opened: a first launch must not advertise it.
    for (int n = 2; n <= TrainSelection::kTrainCount; ++n)
        if (!store.TrainOwned(n)) {
            out.push_back({"Train " + std::to_string(n) + " is waiting for you",
                           "Earn coins on the line and buy your next locomotive.", ""});
            // Only the lowest-numbered missing train is advertised: a player who owns 2 and 4 but
            // not 3 sees train 3.
            break;
        }
    // The rating page is the store manager's own address (none when it is absent).
    AdManager* links = AdManager::Instance();
    // The package name is encoded because it becomes a query value at the end of the address.
    out.push_back({"Rate Korvane Rail", "Enjoying the ride? Tell other drivers.",
                   links ? links->RateAddress + AdManager::EncodeQueryValue(links->PackageName) : ""});
    return out;
}

// Creates every part once, mostly hidden; from then on Sync only switches parts on and off and
// fills in words. Object names here are the paths that Sync and Find look up, so a rename must be
// made in each place.
void AdsOverlay::Build() {
    GameObject& root = *gameObject().engine().CreateObject("AdsOverlay");
    root.transform().SetParent(&gameObject().transform(), false);
    root.AddComponent<RectTransform>();
    auto* canvas = root.AddComponent<Canvas>();
    canvas->sortingOrder = 500;  // above the game's interface and the loading overlay
    canvas->scaleMode = ScaleMode::ScaleWithScreenSize;
    canvas->screenMatchMode = ScreenMatchMode::Expand;
    // The member handle serves Sync, the file-wide one serves Find.
    root_ = Handle<GameObject>(&root);
    g_root = root_;

    // Views: shown at their positions while the network has them on the screen.
    for (const char* name : {"Banner", "MREC"}) {
        // The size and place are only starting values, as Sync sets both from the network's view.
        // At the default viewScale of 1.5, 480 by 75 stands for a 320 by 50 banner.
        GameObject& v = Element(root, name, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {480, 75}, false);
        Fill(v, kPanel, true);
        auto* b = v.AddComponent<Button>();
        bool mrec = std::string(name) == "MREC";
        // The view is looked up when the tap comes, by format, so the button holds no pointer to a
        // view that may since have been destroyed.
        b->onClick.AddListener([mrec](const Value&) {
            Services* s = Svc();
            if (!s) return;
            for (auto& view : s->ads().VisibleViews())
                if ((view->format() == AdFormat::MediumRectangle) == mrec) s->ads().ClickView(*view);
        });
        Label(v, "Title", "", 22, kAccent, {0, 12}, {460, 30});
        Label(v, "Text", "", 16, kCream, {0, -14}, {460, 26});
        GameObject& mark = Element(v, "AdMark", {0, 1}, {0, 1}, {0, 1}, {4, -2}, {30, 18});
        auto* t = mark.AddComponent<Text>();
        t->text = "Ad";
        t->fontSize = 14;
        t->color = kMuted;
        t->raycastTarget = false;
    }

    // The full-screen ad: covers the screen and every touch while it is up.
    GameObject& full = Filling(root, "FullScreen", false);
    Fill(full, kDim, true);
    GameObject& ad = Centred(full, "Ad", {0, -10}, {900, 480});
    Fill(ad, kPanel, true);
    // Only the ad panel counts as a click on the ad. The dim cover around it takes touches but has
    // no button, so a tap there does nothing.
    ad.AddComponent<Button>()->onClick.AddListener([](const Value&) {
        if (Services* s = Svc()) s->ads().Click();
    });
    Label(ad, "Format", "", 22, kMuted, {0, 200}, {860, 30});
    Label(ad, "Title", "", 56, kAccent, {0, 60}, {860, 80});
    Label(ad, "Text", "", 30, kCream, {0, -30}, {860, 60});
    Label(ad, "Countdown", "", 26, kMuted, {0, -190}, {860, 40});
    Label(full, "RewardEarned", "Reward earned", 30, kAccent, {0, -290}, {600, 44});
    // Close belongs to the cover, not to the ad panel, so closing is not also a click on the ad.
    // It spans y 272 to 328, clear of the panel's top at 230. The handler only tells the service;
    // Sync hides the ad once it is no longer presenting.
    ButtonAt(full, "Close", "CLOSE  X", {520, 300}, {180, 56}, kAccent, [] {
        if (Services* s = Svc()) s->ads().Close();
    });

    // The consent dialog.
    GameObject& consent = Filling(root, "Consent", false);
    Fill(consent, kDim, true);
    GameObject& dialog = Centred(consent, "Dialog", {0, 0}, {820, 460});
    Fill(dialog, kPanel, true);
    Label(dialog, "Title", "Your privacy", 44, kAccent, {0, 170}, {780, 60});
    Label(dialog, "Text",
          "Korvane Rail shows ads. With your consent they may be\n"
          "personalised; without it they are not. Your choice\n"
          "is kept on this device.",
          24, kCream, {0, 50}, {780, 130});
    // Turns a HouseConsent method into a click handler, so the four plain consent buttons share
    // one null test. The service is fetched at the click, not now.
    auto consentCall = [](void (HouseConsent::*f)()) {
        return [f] {
            if (Services* s = Svc()) (s->consent().*f)();
        };
    };
    ButtonAt(dialog, "Accept", "ACCEPT", {-250, -150}, {220, 64}, kAccent, consentCall(&HouseConsent::Accept));
    ButtonAt(dialog, "Decline", "DECLINE", {0, -150}, {220, 64}, kMuted * 0.6f, consentCall(&HouseConsent::Decline));
    ButtonAt(dialog, "Manage", "MANAGE", {250, -150}, {220, 64}, kMuted * 0.6f, consentCall(&HouseConsent::Manage));
    // Lies exactly over the main dialog, at the same place and size; Sync shows one of the two at
    // a time.
    GameObject& manage = Centred(consent, "Manage", {0, 0}, {820, 460}, false);
    Fill(manage, kPanel, true);
    Label(manage, "Title", "Manage your choice", 40, kAccent, {0, 170}, {780, 60});
    // The label starts empty because Sync writes it with the current ON or OFF. A tap flips the
    // value the service holds, and the next Sync shows it.
    ButtonAt(manage, "Personalised", "", {0, 30}, {560, 70}, kMuted * 0.6f, [] {
        if (Services* s = Svc()) s->consent().SetPersonalised(!s->consent().managePersonalised());
    });
    ButtonAt(manage, "Save", "SAVE", {0, -150}, {240, 64}, kAccent, consentCall(&HouseConsent::Save));

    // The ad inspector.
    GameObject& inspector = Centred(root, "Inspector", {0, 0}, {900, 520}, false);
    Fill(inspector, kPanel, true);
    Label(inspector, "Title", "Ad inspector", 36, kAccent, {0, 220}, {860, 50});
    Label(inspector, "Lines", "", 22, kCream, {0, 10}, {860, 360});
    ButtonAt(inspector, "Close", "CLOSE", {0, -210}, {200, 56}, kAccent, [] {
        if (Services* s = Svc()) s->ads().CloseInspector();
    });
}

void AdsOverlay::Update() { Sync(); }

// Copies the services' state to the screen and keeps none of its own between calls. That is why
// the button handlers only call a service and never change what is shown.
void AdsOverlay::Sync() {
    GameObject* root = root_.Get();
    Services* s = Svc();
    if (!root) return;
    if (!s) {
        Show(root, false);
        return;
    }
    HouseAds& ads = s->ads();

    // Views.
    bool shown[2] = {false, false};
    // The first visible view of each format fills that format's slot and later ones are passed
    // over. The flag serves as index: 0 for the banner, 1 for the medium rectangle.
    for (auto& view : ads.VisibleViews()) {
        bool mrec = view->format() == AdFormat::MediumRectangle;
        if (shown[mrec]) continue;
        shown[mrec] = true;
        GameObject* g = Child(root, mrec ? "MREC" : "Banner");
        if (!g) continue;
        auto* rt = g->GetComponent<RectTransform>();
        Vec2 c = Corner(view->position());
        rt->anchorMin = rt->anchorMax = rt->pivot = c;
        // A 300 by 250 view at a scale of 1.5 takes 450 by 375 canvas units.
        rt->sizeDelta = Vec2(view->size().width, view->size().height) * viewScale;
        Creative creative = view->creative();
        SetText(g, "Title", creative.title);
        SetText(g, "Text", creative.text);
        Show(g, true);
    }
    // Hides a slot for which the loop found no view, so a banner goes from the screen in the first
    // Sync after the network drops it.
    Show(Child(root, "Banner"), shown[0]);
    Show(Child(root, "MREC"), shown[1]);

    // The full-screen ad.
    GameObject* full = Child(root, "FullScreen");
    Show(full, ads.presenting());
    if (ads.presenting()) {
        HouseAds::Presentation p = ads.presentation();
        SetText(full, "Ad/Format", std::string(AdFormatName(p.format)) + " ad");
        SetText(full, "Ad/Title", p.creative.title);
        SetText(full, "Ad/Text", p.creative.text);
        std::string countdown;
        // The reward countdown comes first, even if the ad may already be closed, so the player
        // sees what closing early would cost. Adding 0.999 before cutting rounds up: 6.8 s left
        // shows as 7.
        if (p.length > 0 && !p.rewardEarned) {
            countdown = "Reward in " + std::to_string(static_cast<int>(p.length - p.elapsed + 0.999)) + " s";
        } else if (!ads.closeAvailable()) {
            countdown = "Close in " + std::to_string(static_cast<int>(p.closeAfter - p.elapsed + 0.999)) + " s";
        }
        // Written even when empty, which wipes the last number once the ad can be closed.
        SetText(full, "Ad/Countdown", countdown);
        Show(Child(full, "RewardEarned"), p.rewardEarned);
        Show(Child(full, "Close"), ads.closeAvailable());
    }

    // The consent dialog.
    HouseConsent& consent = s->consent();
    GameObject* c = Child(root, "Consent");
    // The cover is up for either page of the form, and the next two lines pick the page.
    Show(c, consent.formPage() != HouseConsent::FormPage::Closed);
    Show(Child(c, "Dialog"), consent.formPage() == HouseConsent::FormPage::Main);
    Show(Child(c, "Manage"), consent.formPage() == HouseConsent::FormPage::Manage);
    SetText(c, "Manage/Personalised/Label",
            std::string("Personalised ads: ") + (consent.managePersonalised() ? "ON" : "OFF"));

    // The inspector.
    GameObject* inspector = Child(root, "Inspector");
    Show(inspector, ads.inspectorOpen());
    if (ads.inspectorOpen()) {
        std::string lines;
        // The line break goes before each line but the first, so the text does not end in an empty
        // line.
        for (const auto& l : ads.InspectorLines()) lines += (lines.empty() ? "" : "\n") + l;
        SetText(inspector, "Lines", lines);
    }
}

// Registers the scale by name, so it can be set as data without a change to the code.
void RegisterAdsOverlayTypes() { TypeBuilder<AdsOverlay>("AdsOverlay").Field("viewScale", &AdsOverlay::viewScale); }
