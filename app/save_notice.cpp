// The note the player sees while progress cannot be saved, and the periodic retry of unsaved writes.
#include "app/save_notice.h"

#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"

namespace {

using namespace engine;

// Seconds of real time between tries to save what the store could not write.
constexpr float kRetrySeconds = 5.0f;

// Compares the store's state with the label's visibility every frame. It sits on the root object
// and switches only the child, so hiding the note does not switch off the object that must bring
// it back.
class SaveNotice : public Component {
public:
    Handle<GameObject> label;

    void Update() override {
        if (!Prefs::IsOpen()) return;
        std::string notice = Prefs::PlayerNotice();
        // A read-only store is never flushed, so its note simply stays up.
        if (!notice.empty() && !Prefs::Get().readOnly()) {
            sinceRetry_ += Time::unscaledDeltaTime();
            if (sinceRetry_ >= kRetrySeconds) {
                // Reset before the try, so a failed flush waits the full five seconds again.
                sinceRetry_ = 0.0f;
                // Clearing the local copy lets the code below hide the note in this same frame.
                if (Prefs::Get().Flush()) notice.clear();
            }
        }
        GameObject* g = label.Get();
        if (!g) return;
        bool show = !notice.empty();
        // Acting only on a change keeps each log message to one per appearance or disappearance.
        if (show == g->activeSelf()) return;
        g->SetActive(show);
        if (show) Log::Warning("Shown to the player: " + notice);
        else Log::Info("Progress saved again: the note is gone");
    }

private:
    float sinceRetry_ = 0.0f;
};

}  // namespace

void ShowSaveNotices(Engine& engine) {
    GameObject* root = engine.CreateObject("SaveNotice", engine.persistentScene());
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 30000;  // over every screen
    canvas->scaleMode = ScaleMode::ScaleWithScreenSize;
    GameObject* line = engine.CreateObject("Note", engine.persistentScene());
    line->transform().SetParent(&root->transform(), false);
    RectTransform* rect = line->AddComponent<RectTransform>();
    // Stretched along the top edge: full width, 36 units high, starting 8 units below the edge.
    rect->anchorMin = Vec2(0.0f, 1.0f);
    rect->anchorMax = Vec2(1.0f, 1.0f);
    rect->pivot = Vec2(0.5f, 1.0f);
    rect->sizeDelta = Vec2(0.0f, 36.0f);
    rect->anchoredPosition = Vec2(0.0f, -8.0f);
    Text* text = line->AddComponent<Text>();
    // This text is fixed; what PlayerNotice returns is only tested and logged.
    text->text = Prefs::kUnsavedNotice;
    text->fontSize = 24.0f;
    text->alignment = TextAnchor::UpperCenter;
    text->color = Vec4(0.85f, 0.1f, 0.1f, 1.0f);
    // Keeps the line from catching pointer input meant for the screen beneath.
    text->raycastTarget = false;
    line->SetActive(false);
    root->AddComponent<SaveNotice>()->label = Handle<GameObject>(line);
}
