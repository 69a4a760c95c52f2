// Easing curves, evaluated through tweeny's easing functions over 0..1.
#include "engine/tween/tween.h"

// tweeny's headers use these without including them.
#include <tweeny/tweeny.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace engine {

// Shapes linear progress into eased progress and translates the names of curves into Ease values.
// EaseValue settles the two ends itself and leaves the part between them to the matching tweeny
// function, while ParseEase looks a name up in a fixed table. Neither keeps state between calls.
float EaseValue(Ease ease, float t) {
    // Every curve runs from 0 to 1; pinning the ends lets tweens land exactly (the exponential ones stop
    // 2^-10 short otherwise).
    if (!(t > 0.0f)) return 0.0f;
    // NaN has already left through the negated test above, so the curves see only values strictly
    // between 0 and 1.
    if (t >= 1.0f) return 1.0f;
    using E = tweeny::easing;
    // Default is replaced before the switch, so its label below matters only if kDefaultEase were
    // Default itself; it would then run as OutQuad.
    switch (ease == Ease::Default ? kDefaultEase : ease) {
        case Ease::Default:
        // Fast first, then slowing: t = 0.5 gives 0.75.
        case Ease::OutQuad: return E::quadraticOut.run(t, 0.0f, 1.0f);
        case Ease::Linear: return E::linear.run(t, 0.0f, 1.0f);
        case Ease::InQuad: return E::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::InOutQuad: return E::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::InCubic: return E::cubicIn.run(t, 0.0f, 1.0f);
        case Ease::OutCubic: return E::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCubic: return E::cubicInOut.run(t, 0.0f, 1.0f);
        case Ease::InSine: return E::sinusoidalIn.run(t, 0.0f, 1.0f);
        case Ease::OutSine: return E::sinusoidalOut.run(t, 0.0f, 1.0f);
        case Ease::InOutSine: return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
        case Ease::InExpo: return E::exponentialIn.run(t, 0.0f, 1.0f);
        case Ease::OutExpo: return E::exponentialOut.run(t, 0.0f, 1.0f);
        case Ease::InOutExpo: return E::exponentialInOut.run(t, 0.0f, 1.0f);
        // The Back curves leave the 0..1 range on purpose: InBack at t = 0.5 is about -0.09, and
        // OutBack there is about 1.09. Callers must accept such values.
        case Ease::InBack: return E::backIn.run(t, 0.0f, 1.0f);
        case Ease::OutBack: return E::backOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBack: return E::backInOut.run(t, 0.0f, 1.0f);
        case Ease::OutBounce: return E::bounceOut.run(t, 0.0f, 1.0f);
        case Ease::OutElastic: return E::elasticOut.run(t, 0.0f, 1.0f);
    }
    // Reached only by a value that is no named Ease; it then runs as linear.
    return t;
}

bool ParseEase(const std::string& name, Ease& out) {
    static const std::pair<const char*, Ease> kNames[] = {
        {"default", Ease::Default},           {"linear", Ease::Linear},
        {"easeInQuad", Ease::InQuad},         {"easeOutQuad", Ease::OutQuad},
        {"easeInOutQuad", Ease::InOutQuad},   {"easeInCubic", Ease::InCubic},
        {"easeOutCubic", Ease::OutCubic},     {"easeInOutCubic", Ease::InOutCubic},
        {"easeInSine", Ease::InSine},         {"easeOutSine", Ease::OutSine},
        {"easeInOutSine", Ease::InOutSine},   {"easeInExpo", Ease::InExpo},
        {"easeOutExpo", Ease::OutExpo},       {"easeInOutExpo", Ease::InOutExpo},
        {"easeInBack", Ease::InBack},         {"easeOutBack", Ease::OutBack},
        {"easeInOutBack", Ease::InOutBack},   {"easeOutBounce", Ease::OutBounce},
        {"easeOutElastic", Ease::OutElastic},
    };
    // The match is exact and case-sensitive, so "EaseOutQuad" is not found. Without a match `out`
    // keeps its value, which lets a caller set a fallback beforehand.
    for (const auto& [n, e] : kNames)
        if (name == n) {
            out = e;
            return true;
        }
    return false;
}

}  // namespace engine
