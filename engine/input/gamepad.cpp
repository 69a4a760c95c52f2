// Game controllers: the state of each connected device, merged into the one player's view, and the
// navigation actions that keys and controllers both feed.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sdl_events.h"

namespace engine {

namespace {

using input_detail::Pressable;
using input_detail::RawEvent;
using input_detail::TouchSource;

constexpr int kButtonCount = static_cast<int>(GamepadButton::Count);
constexpr int kAxisCount = static_cast<int>(GamepadAxis::Count);
constexpr int kNavCount = static_cast<int>(NavAction::Count);
// A worn stick rests a little off centre; a trigger a hair off zero.
constexpr float kStickDeadZone = 0.2f;
constexpr float kTriggerDeadZone = 0.05f;
constexpr float kStickPress = 0.5f;
constexpr float kStickRelease = 1.0f / 3.0f;

struct Pad {
    TouchSource source = TouchSource::Script;
    std::int64_t id = 0;
    std::string name;
    // Unplugged this frame: everything it held reads released now, and it is gone next frame.
    bool leaving = false;
    std::array<Pressable, kButtonCount> buttons{};
    std::array<float, kAxisCount> axes{};
};

struct PadState {
    std::vector<Pad> pads;
    std::array<bool, kNavCount> held{}, down{}, up{};
    std::array<bool, 4> stick{};  // left stick pushed up, down, left, right (with hysteresis)
};

PadState& P() {
    static PadState s;
    return s;
}

bool ValidButton(GamepadButton b) { return static_cast<int>(b) >= 0 && static_cast<int>(b) < kButtonCount; }
bool ValidAxis(GamepadAxis a) { return static_cast<int>(a) >= 0 && static_cast<int>(a) < kAxisCount; }
bool IsTrigger(GamepadAxis a) { return a == GamepadAxis::LeftTrigger || a == GamepadAxis::RightTrigger; }

Pad* Find(TouchSource source, std::int64_t id) {
    for (Pad& p : P().pads)
        if (!p.leaving && p.source == source && p.id == id) return &p;
    return nullptr;
}

float WithDeadZone(float v, float zone) {
    float a = std::fabs(v);
    if (a <= zone) return 0.0f;
    return std::copysign(std::min(1.0f, (a - zone) / (1.0f - zone)), v);
}

constexpr std::array<const char*, kButtonCount> kButtonNames = {"A",
                                                                "B",
                                                                "X",
                                                                "Y",
                                                                "Back",
                                                                "Guide",
                                                                "Start",
                                                                "LeftStick",
                                                                "RightStick",
                                                                "LeftShoulder",
                                                                "RightShoulder",
                                                                "DpadUp",
                                                                "DpadDown",
                                                                "DpadLeft",
                                                                "DpadRight"};
constexpr std::array<const char*, kAxisCount> kAxisNames = {"LeftX",  "LeftY",       "RightX",
                                                            "RightY", "LeftTrigger", "RightTrigger"};

}  // namespace

GamepadButton GamepadButtonFromName(const std::string& name) {
    for (int i = 0; i < kButtonCount; ++i)
        if (name == kButtonNames[i]) return static_cast<GamepadButton>(i);
    return GamepadButton::Count;
}
GamepadAxis GamepadAxisFromName(const std::string& name) {
    for (int i = 0; i < kAxisCount; ++i)
        if (name == kAxisNames[i]) return static_cast<GamepadAxis>(i);
    return GamepadAxis::Count;
}
const char* GamepadButtonName(GamepadButton b) { return ValidButton(b) ? kButtonNames[static_cast<int>(b)] : "?"; }
const char* GamepadAxisName(GamepadAxis a) { return ValidAxis(a) ? kAxisNames[static_cast<int>(a)] : "?"; }

namespace input_detail {

void ApplyPad(const RawEvent& e) {
    PadState& s = P();
    switch (e.kind) {
        case RawEvent::Kind::PadAdded:
            if (Find(e.source, e.id)) return;  // SDL announces a controller once; a script may repeat itself
            s.pads.push_back(Pad{e.source, e.id, e.name.empty() ? "Controller" : e.name});
            Log::Info("Controller connected: " + s.pads.back().name);
            return;
        case RawEvent::Kind::PadRemoved:
            if (Pad* p = Find(e.source, e.id)) {
                p->leaving = true;
                for (Pressable& b : p->buttons) b.Release();
                p->axes.fill(0.0f);
                Log::Info("Controller disconnected: " + p->name);
            }
            return;
        case RawEvent::Kind::PadButton: {
            Pad* p = Find(e.source, e.id);
            if (!p || !ValidButton(e.padButton)) return;
            Pressable& b = p->buttons[static_cast<int>(e.padButton)];
            e.down ? b.Press() : b.Release();
            return;
        }
        case RawEvent::Kind::PadAxis: {
            Pad* p = Find(e.source, e.id);
            if (!p || !ValidAxis(e.padAxis)) return;
            float v = std::isfinite(e.value) ? e.value : 0.0f;
            p->axes[static_cast<int>(e.padAxis)] = std::clamp(v, IsTrigger(e.padAxis) ? 0.0f : -1.0f, 1.0f);
            return;
        }
        default: return;
    }
}

void BeginPadFrame() {
    std::erase_if(P().pads, [](const Pad& p) { return p.leaving; });
    for (Pad& p : P().pads)
        for (Pressable& b : p.buttons) b.BeginFrame();
}

void EndPadFrame() {
    PadState& s = P();
    float x = Input::GetGamepadAxis(GamepadAxis::LeftX), y = Input::GetGamepadAxis(GamepadAxis::LeftY);
    const float along[4] = {y, -y, -x, x};
    for (int i = 0; i < 4; ++i) s.stick[i] = along[i] > (s.stick[i] ? kStickRelease : kStickPress);

    auto key = [](Key k) { return Input::GetKey(k); };
    auto pad = [](GamepadButton b) { return Input::GetGamepadButton(b); };
    // Released and pressed again since the last frame: a new press even though it reads as held.
    auto keyAgain = [](Key k) { return Input::GetKeyDown(k) && Input::GetKeyUp(k); };
    auto padAgain = [&s](GamepadButton b) {
        for (const Pad& p : s.pads)
            if (p.buttons[static_cast<int>(b)].down && p.buttons[static_cast<int>(b)].up) return true;
        return false;
    };
    const std::array<bool, kNavCount> now = {
        key(Key::UpArrow) || pad(GamepadButton::DpadUp) || s.stick[0],
        key(Key::DownArrow) || pad(GamepadButton::DpadDown) || s.stick[1],
        key(Key::LeftArrow) || pad(GamepadButton::DpadLeft) || s.stick[2],
        key(Key::RightArrow) || pad(GamepadButton::DpadRight) || s.stick[3],
        key(Key::Return) || pad(GamepadButton::A),
        key(Key::Escape) || key(Key::Back) || pad(GamepadButton::B),
    };
    const std::array<bool, kNavCount> again = {
        keyAgain(Key::UpArrow) || padAgain(GamepadButton::DpadUp),
        keyAgain(Key::DownArrow) || padAgain(GamepadButton::DpadDown),
        keyAgain(Key::LeftArrow) || padAgain(GamepadButton::DpadLeft),
        keyAgain(Key::RightArrow) || padAgain(GamepadButton::DpadRight),
        keyAgain(Key::Return) || padAgain(GamepadButton::A),
        keyAgain(Key::Escape) || keyAgain(Key::Back) || padAgain(GamepadButton::B),
    };
    for (int i = 0; i < kNavCount; ++i) {
        s.down[i] = now[i] && (!s.held[i] || again[i]);
        s.up[i] = !now[i] && s.held[i];
        s.held[i] = now[i];
    }
}

void ResetPads() {
    PadState& s = P();
    // SDL announces a device once, so real controllers stay connected; scripted ones are forgotten.
    std::erase_if(s.pads, [](const Pad& p) { return p.leaving || p.source == TouchSource::Script; });
    for (Pad& p : s.pads) {
        p.buttons.fill(Pressable{});
        p.axes.fill(0.0f);
    }
    s.held.fill(false);
    s.down.fill(false);
    s.up.fill(false);
    s.stick.fill(false);
}

}  // namespace input_detail

int Input::gamepadCount() {
    return static_cast<int>(std::count_if(P().pads.begin(), P().pads.end(), [](const Pad& p) { return !p.leaving; }));
}

bool Input::GetGamepadButton(GamepadButton b) {
    if (!ValidButton(b)) return false;
    for (const Pad& p : P().pads)
        if (p.buttons[static_cast<int>(b)].held) return true;
    return false;
}
bool Input::GetGamepadButtonDown(GamepadButton b) {
    if (!ValidButton(b)) return false;
    for (const Pad& p : P().pads)
        if (p.buttons[static_cast<int>(b)].down) return true;
    return false;
}
bool Input::GetGamepadButtonUp(GamepadButton b) {
    if (!ValidButton(b) || GetGamepadButton(b)) return false;  // still held on another controller
    for (const Pad& p : P().pads)
        if (p.buttons[static_cast<int>(b)].up) return true;
    return false;
}

float Input::GetGamepadAxis(GamepadAxis a) {
    if (!ValidAxis(a)) return 0.0f;
    float best = 0.0f;
    for (const Pad& p : P().pads) {
        float v = p.axes[static_cast<int>(a)];
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return WithDeadZone(best, IsTrigger(a) ? kTriggerDeadZone : kStickDeadZone);
}

bool Input::GetNavigation(NavAction a) {
    int i = static_cast<int>(a);
    return i >= 0 && i < kNavCount && P().held[i];
}
bool Input::GetNavigationDown(NavAction a) {
    int i = static_cast<int>(a);
    return i >= 0 && i < kNavCount && P().down[i];
}
bool Input::GetNavigationUp(NavAction a) {
    int i = static_cast<int>(a);
    return i >= 0 && i < kNavCount && P().up[i];
}

namespace {
void QueuePad(RawEvent e, int id) {
    e.source = TouchSource::Script;
    e.id = id;
    input_detail::Push(e);
}
}  // namespace

void Input::InjectGamepadAdded(int id, const std::string& name) {
    RawEvent e;
    e.kind = RawEvent::Kind::PadAdded;
    e.name = name;
    QueuePad(e, id);
}
void Input::InjectGamepadRemoved(int id) {
    RawEvent e;
    e.kind = RawEvent::Kind::PadRemoved;
    QueuePad(e, id);
}
void Input::InjectGamepadButton(int id, GamepadButton b, bool down) {
    RawEvent e;
    e.kind = RawEvent::Kind::PadButton;
    e.padButton = b;
    e.down = down;
    QueuePad(e, id);
}
void Input::InjectGamepadAxis(int id, GamepadAxis a, float value) {
    RawEvent e;
    e.kind = RawEvent::Kind::PadAxis;
    e.padAxis = a;
    e.value = value;
    QueuePad(e, id);
}

}  // namespace engine
