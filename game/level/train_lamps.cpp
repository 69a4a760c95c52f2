// The player trains' lamps after dark.
#include "game/level/train_lamps.h"

#include "engine/render/render.h"

namespace {

// Walks the whole subtree, adding to the caller's two counters as it goes.
void Light(engine::Transform& t, const TrainLamps& lamps, int& headlights, int& windows) {
    engine::GameObject& g = t.gameObject();
    if (g.name() == "Headlight") {
        if (!g.activeSelf()) g.SetActive(true);
        // Headlights that were already on are counted too.
        ++headlights;
    } else if (g.name() == "Window") {
        if (auto* mr = g.GetComponent<engine::MeshRenderer>()) {
            mr->color = lamps.windowColor;
            mr->unlit = true;
            ++windows;
        }
    }
    for (engine::Transform* child : t.children()) Light(*child, lamps, headlights, windows);
}

}  // namespace

void TrainLamps::Awake() {
    // Cleared before the test, so an unlit train reports zero lamps instead of counts from an
    // earlier call.
    headlights_ = windows_ = 0;
    if (!lit) return;
    Light(transform(), *this, headlights_, windows_);
}
