// The turntable, page entrances and the store page.
#include "game/menus/menu_widgets.h"

#include <climits>
#include <cstdint>

#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/menus/menu_seams.h"
#include "game/menus/progress_store.h"

using namespace engine;

// ---------------------------------------------------------------- turntable

void Turntable::Update() {
    // Normalizing a zero axis would divide by zero and put NaN into the rotation, which every
    // later frame would then build on.
    if (glm::length(axis) <= 0.0f) return;
    // At the default 24 degrees per second a frame of 0.02 s turns 0.48 degrees, and a full turn
    // takes 15 s.
    Quat turn = glm::angleAxis(degreesPerSecond * Time::deltaTime() * math::kDeg2Rad, glm::normalize(axis));
    // Multiplying on the right turns about the object's own axis. The product is normalized again
    // so that rounding errors do not pile up frame after frame.
    transform().SetLocalRotation(glm::normalize(transform().localRotation() * turn));
}

// ---------------------------------------------------------------- page entrance

void PageEntrance::Awake() {
    // Position and scale are both kept whichever list a part is in, so OnEnable can restore every
    // part the same way. Empty handles are left out.
    auto keep = [&](const std::vector<Handle<RectTransform>>& list) {
        for (const auto& h : list)
            if (RectTransform* r = h.Get()) rest_.push_back({h, r->anchoredPosition, r->transform().localScale()});
    };
    keep(fromLeft);
    keep(fromRight);
    keep(fromTop);
    keep(fromBottom);
    keep(popIn);
}

void PageEntrance::OnEnable() {
    // Shown again while the last entrance still runs: every part starts over from where it belongs.
    for (const Rest& r : rest_)
        if (RectTransform* rt = r.rect.Get()) {
            // Stopped before the reset; a tween still running would go on writing its own values
            // over the restored ones.
            Tween::StopAll(&rt->gameObject());
            rt->anchoredPosition = r.position;
            rt->transform().SetLocalScale(r.scale);
        }
    // One delay runs on through all five lists. With the default step, three parts from the left
    // and two popping in start at 0, 0.06, 0.12, 0.18 and 0.24 s, and the last ends at 0.69 s.
    float delay = 0.0f;
    auto slide = [&](const std::vector<Handle<RectTransform>>& list, Vec2 offset) {
        for (const auto& h : list) {
            RectTransform* rt = h.Get();
            if (!rt) continue;
            Handle<RectTransform> target = h;
            // This is the rest position only because the loop above restored it. Otherwise a page
            // reopened in mid-slide would take a halfway point as its goal.
            Vec2 to = rt->anchoredPosition;
            // Moved out at once, so the part does not sit in its final place while its delay runs.
            rt->anchoredPosition = to + offset;
            Tween::Value(&rt->gameObject(), to + offset, to, duration,
                         [target](const Vec2& p) {
                             if (RectTransform* t = target.Get()) t->anchoredPosition = p;
                         })
                .SetDelay(delay)
                .SetEase(Ease::OutExpo);
            delay += step;
        }
    };
    slide(fromLeft, Vec2(-distance, 0.0f));
    slide(fromRight, Vec2(distance, 0.0f));
    slide(fromTop, Vec2(0.0f, distance));
    slide(fromBottom, Vec2(0.0f, -distance));
    for (const auto& h : popIn) {
        RectTransform* rt = h.Get();
        if (!rt) continue;
        GameObject* g = &rt->gameObject();
        // The scale from the scene is the goal, so a part placed at 1.2 pops to 1.2 and not to 1.
        Vec3 to = g->transform().localScale();
        g->transform().SetLocalScale(Vec3(0.0f));
        Tween::Value(g, Vec3(0.0f), to, duration,
                     [h](const Vec3& s) {
                         if (RectTransform* t = h.Get()) t->transform().SetLocalScale(s);
                     })
            .SetDelay(delay)
            .SetEase(Ease::OutBack);
        delay += step;
    }
}

// ---------------------------------------------------------------- store page

void StorePage::OnEnable() {
    if (GameObject* b = RewardButton.Get()) b->SetActive(MenuSeams::RewardedAdsOffered());
    RefreshMoney();
}

void StorePage::WatchAdForCoins() {
    // Asked again, since the button's state dates from when the page was enabled and the facade
    // may have gone since.
    if (!MenuSeams::RewardedAdsOffered()) return;
    Handle<StorePage> self(this);
    const int coins = RewardCoins;
    // The coins are the player's once the ad was watched, even if the page has gone meanwhile.
    MenuSeams::ShowRewarded([self, coins] {
        GrantCoins(coins);
        if (StorePage* p = self.Get()) p->RefreshMoney();
    });
}

void StorePage::GrantCoins(int coins) {
    ProgressStore store;
    // Held at the int limit: a balance that wrapped round would wipe the player's coins.
    std::int64_t sum = static_cast<std::int64_t>(store.TotalMoney()) + coins;
    // Summed in 64 bits first: 2147483600 plus 100 coins is held at 2147483647.
    store.SetTotalMoney(sum > INT_MAX ? INT_MAX : static_cast<int>(sum));
    Log::Info("Rewarded ad watched: " + std::to_string(coins) + " coins");
}

void StorePage::RefreshMoney() {
    if (Text* t = MoneyAvail.Get()) t->text = std::to_string(ProgressStore().TotalMoney());
}
