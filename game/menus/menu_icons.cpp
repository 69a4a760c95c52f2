// The menu scene's icons and button shapes, drawn here from distance functions: white shapes (shades
// of grey where they have detail) that the scene tints, so one icon serves every colour scheme.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/ui.h"
#include "game/menus/menu_types.h"

using engine::Vec2;

namespace {

using Sd = std::function<float(Vec2)>;

// A square or wide picture, painted layer over layer; coordinates in pixels, y up.
class Picture {
public:
    Picture(int w, int h) : w_(w), h_(h), grey_(static_cast<size_t>(w * h), 0.0f), alpha_(grey_.size(), 0.0f) {}

    // Paints a shape in a shade of grey over what is there.
    void Fill(const Sd& sd, float grey) {
        // Blends with the alpha kept separate from the grey, so the mixed grey is divided by the
        // new alpha. Grey 1.0 at half coverage over solid 0.8 gives alpha 1 and grey 0.9. Where
        // nothing has been painted the division is skipped, as it would be by zero.
        Each([&](int i, Vec2 p) {
            float a = Coverage(sd(p));
            float out = a + alpha_[i] * (1.0f - a);
            if (out > 0.0f) grey_[i] = (grey * a + grey_[i] * alpha_[i] * (1.0f - a)) / out;
            alpha_[i] = out;
        });
    }
    // Cuts a shape out.
    void Cut(const Sd& sd) {
        // The grey under the cut stays, but a later Fill weighs it by the reduced alpha, so it
        // does not show through.
        Each([&](int i, Vec2 p) { alpha_[i] *= 1.0f - Coverage(sd(p)); });
    }
    void Register(const std::string& name) const {
        std::vector<std::uint8_t> rgba(grey_.size() * 4);
        for (size_t i = 0; i < grey_.size(); ++i) {
            // Adding 0.5 rounds to the nearest step instead of down: 0.78 gives 199.4 and is
            // stored as 199.
            auto g = static_cast<std::uint8_t>(std::clamp(grey_[i], 0.0f, 1.0f) * 255.0f + 0.5f);
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = g;
            rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::clamp(alpha_[i], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        // Rows go out in the order Each walks them, the bottom row first, since y counts up.
        engine::SpriteLibrary::Register(name, w_, h_, std::move(rgba));
    }

private:
    // Turns a distance in pixels into an edge one pixel wide: -0.5 and deeper is solid, 0 is half
    // covered, 0.5 and beyond is empty. This relies on the shapes returning distances in pixels.
    static float Coverage(float sd) { return std::clamp(0.5f - sd, 0.0f, 1.0f); }
    template <class F>
    void Each(F&& f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                f(y * w_ + x, Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
    }
    int w_, h_;
    // grey_ must stay declared before alpha_: the constructor sizes alpha_ from it, and members
    // are initialised in the order of declaration.
    std::vector<float> grey_, alpha_;
};

// ---- distance functions (negative inside)

Sd Circle(Vec2 c, float r) {
    return [=](Vec2 p) { return glm::length(p - c) - r; };
}
Sd Ring(Vec2 c, float r, float half) {
    // `half` is half the band's width: radius 14 with 3.5 covers 10.5 to 17.5 from the centre.
    return [=](Vec2 p) { return std::abs(glm::length(p - c) - r) - half; };
}
// `half` already includes the rounding, so a larger `round` softens the corners without growing
// the box. The first term measures the distance outside the shrunken core, the second the depth
// inside it.
Sd Box(Vec2 c, Vec2 half, float round = 0.0f) {
    return [=](Vec2 p) {
        Vec2 q = glm::abs(p - c) - (half - Vec2(round));
        return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - round;
    };
}
// A line from a to b with round ends.
Sd Capsule(Vec2 a, Vec2 b, float r) {
    return [=](Vec2 p) {
        Vec2 pa = p - a, ba = b - a;
        // The nearest point on the line, as a share of the way from a to b; the clamp makes the
        // round ends. The two points must differ, or this divides zero by zero.
        float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
        return glm::length(pa - ba * h) - r;
    };
}
// Convex polygon, corners counter-clockwise.
Sd Convex(std::vector<Vec2> pts) {
    return [pts](Vec2 p) {
        float d = -1e9f;
        for (size_t i = 0; i < pts.size(); ++i) {
            Vec2 e = glm::normalize(pts[(i + 1) % pts.size()] - pts[i]);
            // (e.y, -e.x) points outward only for counter-clockwise corners; clockwise ones would
            // turn the shape inside out. The largest distance over all edges decides, so a point
            // is inside when it lies behind every edge.
            d = std::max(d, glm::dot(p - pts[i], Vec2(e.y, -e.x)));
        }
        return d;
    };
}
Sd Intersect(Sd a, Sd b) {
    return [=](Vec2 p) { return std::max(a(p), b(p)); };
}
// A five-pointed star, point up, outer radius r, inner points at rf of it.
Sd Star(Vec2 c, float r, float rf) {
    return [=](Vec2 q) {
        // The mirror in x and the two reflections fold the plane onto half of one arm, so a single
        // edge, from the tip to an inner point, stands for all ten. The sign of s then tells
        // inside from outside.
        const Vec2 k1(0.809016994f, -0.587785252f), k2(-k1.x, k1.y);
        Vec2 p = q - c;
        p.x = std::abs(p.x);
        p -= 2.0f * std::max(glm::dot(k1, p), 0.0f) * k1;
        p -= 2.0f * std::max(glm::dot(k2, p), 0.0f) * k2;
        p.x = std::abs(p.x);
        p.y -= r;
        Vec2 ba = rf * Vec2(-k1.y, k1.x) - Vec2(0.0f, 1.0f);
        float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.0f, r);
        float s = p.y * ba.x - p.x * ba.y;
        return glm::length(p - ba * h) * (s > 0 ? 1.0f : -1.0f);
    };
}

constexpr int kIcon = 96;
const Vec2 kMid(48.0f, 48.0f);

void Speaker(bool on) {
    Picture pic(kIcon, kIcon);
    pic.Fill(Box({22, 48}, {9, 13}, 2), 1.0f);
    pic.Fill(Convex({{26, 35}, {46, 18}, {46, 78}, {26, 61}}), 1.0f);
    if (on) {
        // A half-plane, negative to the right of x = 52, that trims each ring to the arc in front
        // of the speaker.
        Sd right = [](Vec2 p) { return 52.0f - p.x; };
        pic.Fill(Intersect(Ring({46, 48}, 14, 3.5f), right), 1.0f);
        pic.Fill(Intersect(Ring({46, 48}, 27, 3.5f), right), 1.0f);
        pic.Fill(Intersect(Ring({46, 48}, 40, 3.5f), right), 1.0f);
    } else {
        pic.Fill(Capsule({58, 34}, {84, 62}, 4.5f), 1.0f);
        pic.Fill(Capsule({58, 62}, {84, 34}, 4.5f), 1.0f);
    }
    pic.Register(on ? "icon_sound" : "icon_sound_off");
}

void Note(bool on) {
    Picture pic(kIcon, kIcon);
    pic.Fill(Circle({28, 26}, 11), 1.0f);
    pic.Fill(Circle({66, 34}, 11), 1.0f);
    pic.Fill(Box({36, 50}, {3.5f, 25}), 1.0f);
    pic.Fill(Box({74, 58}, {3.5f, 25}), 1.0f);
    pic.Fill(Convex({{33, 68}, {78, 78}, {78, 90}, {33, 80}}), 1.0f);
    if (!on) {
        // The cut is wider than the stroke painted into it, 8 against 4, which leaves a clear gap
        // on both sides of the slash.
        pic.Cut(Capsule({10, 12}, {86, 86}, 8.0f));
        pic.Fill(Capsule({12, 14}, {84, 84}, 4.0f), 1.0f);
    }
    pic.Register(on ? "icon_music" : "icon_music_off");
}

void Coin() {
    Picture pic(kIcon, kIcon);
    pic.Fill(Circle(kMid, 44), 0.78f);
    // The lighter disc is smaller and shifted up and left, so the darker one below shows as a rim,
    // about 7 pixels wide at the lower right and 1 at the upper left.
    pic.Fill(Circle(kMid + Vec2(-2, 2), 40), 1.0f);
    pic.Fill(Ring(kMid + Vec2(-2, 2), 29, 3.0f), 0.8f);
    pic.Fill(Star(kMid + Vec2(-2, 1), 17, 0.45f), 0.8f);
    pic.Register("icon_coin");
}

void Lock() {
    Picture pic(kIcon, kIcon);
    Sd top = [](Vec2 p) { return 50.0f - p.y; };
    pic.Fill(Intersect(Ring({48, 56}, 20, 6.0f), top), 1.0f);
    // The legs stand at 48 - 20 and 48 + 20, as wide as the ring's band, and carry the arch down
    // into the body, whose top edge is at y = 58.
    pic.Fill(Box({28, 52}, {6, 6}), 1.0f);
    pic.Fill(Box({68, 52}, {6, 6}), 1.0f);
    pic.Fill(Box({48, 32}, {32, 26}, 6), 1.0f);
    pic.Fill(Circle({48, 38}, 7), 0.35f);
    pic.Fill(Box({48, 26}, {3.5f, 9}), 0.35f);
    pic.Register("icon_lock");
}

void StarIcon() {
    Picture pic(kIcon, kIcon);
    pic.Fill(Star(kMid + Vec2(0, -3), 44, 0.5f), 0.8f);
    pic.Fill(Star(kMid + Vec2(0, -1), 38, 0.5f), 1.0f);
    pic.Register("icon_star");
}

void Chevron(bool left) {
    Picture pic(kIcon, kIcon);
    // The two directions mirror each other about x = 48: 30 and 66, 62 and 34. Both strokes share
    // the tip, so the joint is round.
    float tip = left ? 30.0f : 66.0f, back = left ? 62.0f : 34.0f;
    pic.Fill(Capsule({back, 80}, {tip, 48}, 8), 1.0f);
    pic.Fill(Capsule({tip, 48}, {back, 16}, 8), 1.0f);
    pic.Register(left ? "icon_left" : "icon_right");
}

void Gear() {
    Picture pic(kIcon, kIcon);
    pic.Fill(Circle(kMid, 30), 1.0f);
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 3.14159265f / 4.0f;
        Vec2 d(std::cos(a), std::sin(a)), n(-d.y, d.x);
        Vec2 c = kMid + d * 36.0f;
        // d points outward and n is d turned a quarter to the left, which keeps the corners
        // counter-clockwise as Convex needs. A tooth runs from 27 to 44 from the centre, so its
        // base is buried in the disc of radius 30.
        pic.Fill(Convex({c - d * 9.0f - n * 9.0f, c + d * 8.0f - n * 6.0f, c + d * 8.0f + n * 6.0f,
                         c - d * 9.0f + n * 9.0f}),
                 1.0f);
    }
    // The hole is cut after the body and teeth, since a later Fill over it would close it again.
    pic.Cut(Circle(kMid, 13));
    pic.Register("icon_gear");
}

void Play() {
    Picture pic(kIcon, kIcon);
    pic.Fill(Convex({{30, 16}, {80, 48}, {30, 80}}), 1.0f);
    pic.Register("icon_play");
}

// Button and panel shapes whose corners stay round at the proportions they are used at.
void Shapes() {
    Picture pill(256, 72);
    // The half sizes stop one pixel short of the picture's edge, which leaves room for the soft
    // border. A rounding of 35, the full half height, makes the ends semicircles.
    pill.Fill(Box({128, 36}, {127, 35}, 35), 1.0f);
    pill.Register("shape_pill");
    Picture panel(128, 128);
    panel.Fill(Box({64, 64}, {63, 63}, 18), 1.0f);
    panel.Register("shape_panel");
    Picture wide(256, 128);
    wide.Fill(Box({128, 64}, {127, 63}, 20), 1.0f);
    wide.Register("shape_wide");
}

}  // namespace

void RegisterMenuSprites() {
    // Each picture is computed pixel by pixel, so later calls return before drawing anything.
    static bool done = false;
    if (done) return;
    done = true;
    Speaker(true);
    Speaker(false);
    Note(true);
    Note(false);
    Coin();
    Lock();
    StarIcon();
    Chevron(true);
    Chevron(false);
    Gear();
    Play();
    Shapes();
}
