// Input state: one queue of events (SDL's and scripted ones alike) applied once per frame, so a frame
// sees one consistent picture of touches, keys, buttons and controllers.
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>

#include "engine/core/mesh.h"
#include "sdl_events.h"

namespace engine {

namespace {

// Turns a stream of raw input events into a per-frame state that game code can poll. Platform and
// injected events land in one queue; Update ages the previous frame's state, drains the queue
// through Apply and then publishes the list of touches. The getters read the shared State and,
// apart from remembering unknown axis names, leave it alone. Presses and touches that start and
// end within one frame are stretched over two, so a game that polls once per frame sees both the
// start and the end.
constexpr int kKeyCount = static_cast<int>(Key::Count);
constexpr int kButtonCount = 3;
constexpr float kMouseAxisScale = 0.1f;

// The mouse's stand-in fingers, by id within the Mouse source: the button itself, Ctrl-drag's mirror,
// the wheel's pair.
constexpr std::int64_t kMouseFinger = 0, kMirrorFinger = 1, kWheelFingerA = 2, kWheelFingerB = 3;
// The wheel's pinch: two fingers this far apart around the pointer, spread or closed by a step per
// notch, lifted once the wheel has been still for a few frames.
constexpr float kWheelSpan = 200.0f;
constexpr float kWheelStep = 20.0f;
constexpr float kWheelMinSpan = 20.0f;
constexpr int kWheelHoldFrames = 6;

struct TouchState {
    Touch touch;
    input_detail::TouchSource source = input_detail::TouchSource::Script;
    std::int64_t sourceId = 0;
    Vec2 framePosition{0.0f};  // where the finger was when this frame began
    bool endPending = false;   // ended in the frame it began: shown as Ended next frame
    TouchPhase pendingPhase = TouchPhase::Ended;
    Vec2 pendingPosition{0.0f};
    bool live() const { return !endPending && touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled; }
};

using input_detail::Pressable;

struct State {
    std::vector<input_detail::RawEvent> queue;
    std::vector<TouchState> touchStates;
    std::vector<Touch> touches;  // the public view, rebuilt every frame
    std::array<Pressable, kKeyCount> keys;
    std::array<Pressable, kButtonCount> buttons;
    Vec2 mouse{0.0f};
    Vec2 mouseDelta{0.0f};
    bool mouseSeen = false;
    bool mouseAsTouch = true;
    bool mirrorDown = false;
    bool wheelPinch = false;
    float wheelSpan = 0.0f;
    Vec2 wheelCentre{0.0f};
    int wheelStillFrames = 0;
    bool quit = false;
    std::set<std::string> unknownAxes;
};

State& S() {
    // Built on first use, so it is ready even if called while other globals are being set up.
    static State s;
    return s;
}

// Zero is the None key and is rejected, so it can never read as pressed.
bool ValidKey(Key k) { return static_cast<int>(k) > 0 && static_cast<int>(k) < kKeyCount; }
bool ValidButton(MouseButton b) { return static_cast<int>(b) >= 0 && static_cast<int>(b) < kButtonCount; }

// The pointer goes into a vector, so it must not be kept across an added or erased touch.
TouchState* FindLive(input_detail::TouchSource src, std::int64_t id) {
    for (auto& t : S().touchStates)
        if (t.source == src && t.sourceId == id && t.live()) return &t;
    return nullptr;
}

// Gives the lowest number no live touch holds: with 0 and 2 in use the result is 1. Numbers are
// used again once their touch has ended.
int FreeFingerId() {
    for (int id = 0;; ++id) {
        bool used = false;
        for (auto& t : S().touchStates)
            if (t.touch.fingerId == id && t.live()) used = true;
        if (!used) return id;
    }
}

void TouchBegin(input_detail::TouchSource src, std::int64_t id, Vec2 pos) {
    if (TouchState* old = FindLive(src, id)) {
        // A second begin for a finger we think is down: the end got lost; treat it as a move.
        old->touch.position = pos;
        old->touch.deltaPosition = pos - old->framePosition;
        if (old->touch.phase != TouchPhase::Began) old->touch.phase = TouchPhase::Moved;
        return;
    }
    TouchState t;
    t.source = src;
    t.sourceId = id;
    t.touch.fingerId = src == input_detail::TouchSource::Script ? static_cast<int>(id) : FreeFingerId();
    t.touch.position = pos;
    t.touch.deltaPosition = Vec2(0.0f);
    t.touch.phase = TouchPhase::Began;
    t.touch.fromMouse = src == input_detail::TouchSource::Mouse;
    t.touch.gestureOnly = t.touch.fromMouse && id != kMouseFinger;
    t.framePosition = pos;
    S().touchStates.push_back(t);
}

void TouchMove(input_detail::TouchSource src, std::int64_t id, Vec2 pos) {
    TouchState* t = FindLive(src, id);
    if (!t) return;
    t->touch.position = pos;
    // Measured from the start of the frame, not from the last event, so several moves add up: 10
    // to 14 to 20 gives 10.
    t->touch.deltaPosition = pos - t->framePosition;
    if (t->touch.phase != TouchPhase::Began && pos != t->framePosition) t->touch.phase = TouchPhase::Moved;
}

void TouchEnd(input_detail::TouchSource src, std::int64_t id, const Vec2* pos, TouchPhase phase) {
    TouchState* t = FindLive(src, id);
    if (!t) return;
    Vec2 p = pos ? *pos : t->touch.position;
    // The start has not been shown yet, so the end is stored for the next Update. Begin at (10,10)
    // and end at (30,10) in one frame gives Began at (10,10), then Ended at (30,10) with delta
    // (20,0).
    if (t->touch.phase == TouchPhase::Began) {
        t->endPending = true;
        t->pendingPhase = phase;
        t->pendingPosition = p;
        return;
    }
    t->touch.phase = phase;
    t->touch.position = p;
    t->touch.deltaPosition = p - t->framePosition;
}

Vec2 ScreenCentre() { return Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) * 0.5f; }

// Ctrl held with the mouse finger down puts a second finger opposite it, mirrored about the middle of
// the screen, so dragging toward or away from the middle pinches.
void UpdateMirror() {
    State& s = S();
    using input_detail::TouchSource;
    bool ctrl = s.keys[static_cast<int>(Key::LeftControl)].held || s.keys[static_cast<int>(Key::RightControl)].held;
    bool want = s.mouseAsTouch && ctrl && FindLive(TouchSource::Mouse, kMouseFinger);
    Vec2 at = ScreenCentre() * 2.0f - s.mouse;
    if (want && !s.mirrorDown) TouchBegin(TouchSource::Mouse, kMirrorFinger, at);
    else if (want) TouchMove(TouchSource::Mouse, kMirrorFinger, at);
    else if (s.mirrorDown) TouchEnd(TouchSource::Mouse, kMirrorFinger, nullptr, TouchPhase::Ended);
    s.mirrorDown = want;
}

void PlaceWheelFingers() {
    State& s = S();
    Vec2 half(s.wheelSpan * 0.5f, 0.0f);
    TouchMove(input_detail::TouchSource::Mouse, kWheelFingerA, s.wheelCentre - half);
    TouchMove(input_detail::TouchSource::Mouse, kWheelFingerB, s.wheelCentre + half);
}

void WheelPinch(float notches) {
    State& s = S();
    if (!s.mouseAsTouch || !std::isfinite(notches) || notches == 0.0f) return;
    if (!s.wheelPinch) {
        s.wheelPinch = true;
        s.wheelSpan = kWheelSpan;
        s.wheelCentre = s.mouseSeen ? s.mouse : ScreenCentre();
        Vec2 half(s.wheelSpan * 0.5f, 0.0f);
        TouchBegin(input_detail::TouchSource::Mouse, kWheelFingerA, s.wheelCentre - half);
        TouchBegin(input_detail::TouchSource::Mouse, kWheelFingerB, s.wheelCentre + half);
    }
    s.wheelSpan = std::max(kWheelMinSpan, s.wheelSpan + notches * kWheelStep);
    PlaceWheelFingers();
    s.wheelStillFrames = 0;
}

void EndWheelPinch() {
    State& s = S();
    if (!s.wheelPinch) return;
    TouchEnd(input_detail::TouchSource::Mouse, kWheelFingerA, nullptr, TouchPhase::Ended);
    TouchEnd(input_detail::TouchSource::Mouse, kWheelFingerB, nullptr, TouchPhase::Ended);
    s.wheelPinch = false;
}

void Apply(const input_detail::RawEvent& e) {
    State& s = S();
    using K = input_detail::RawEvent::Kind;
    switch (e.kind) {
        case K::Key:
            if (ValidKey(e.key))
                e.down ? s.keys[static_cast<int>(e.key)].Press() : s.keys[static_cast<int>(e.key)].Release();
            UpdateMirror();
            break;
        case K::TouchBegin: TouchBegin(e.source, e.id, e.position); break;
        case K::TouchMove: TouchMove(e.source, e.id, e.position); break;
        case K::TouchEnd: TouchEnd(e.source, e.id, e.hasPosition ? &e.position : nullptr, TouchPhase::Ended); break;
        case K::TouchCancel: TouchEnd(e.source, e.id, nullptr, TouchPhase::Canceled); break;
        case K::MouseMove:
            s.mouseDelta += e.position - s.mouse;
            s.mouse = e.position;
            s.mouseSeen = true;
            TouchMove(input_detail::TouchSource::Mouse, kMouseFinger, s.mouse);
            UpdateMirror();
            break;
        case K::MouseWheel: WheelPinch(e.value); break;
        case K::PadAdded:
        case K::PadRemoved:
        case K::PadButton:
        case K::PadAxis: input_detail::ApplyPad(e); break;
        case K::MouseButton: {
            if (!ValidButton(e.button)) break;
            if (e.hasPosition) {
                s.mouseDelta += e.position - s.mouse;
                s.mouse = e.position;
                s.mouseSeen = true;
                TouchMove(input_detail::TouchSource::Mouse, kMouseFinger, s.mouse);
            }
            Pressable& b = s.buttons[static_cast<int>(e.button)];
            if (e.down) {
                b.Press();
                if (e.button == MouseButton::Left && s.mouseAsTouch)
                    TouchBegin(input_detail::TouchSource::Mouse, kMouseFinger, s.mouse);
            } else {
                b.Release();
                if (e.button == MouseButton::Left)
                    TouchEnd(input_detail::TouchSource::Mouse, kMouseFinger, &s.mouse, TouchPhase::Ended);
            }
            UpdateMirror();
            break;
        }
        case K::Quit: s.quit = true; break;
        case K::Resize: Screen::SetSize(e.width, e.height); break;
    }
}

void Queue(input_detail::RawEvent e) { S().queue.push_back(std::move(e)); }

}  // namespace

namespace input_detail {
void Push(const RawEvent& e) { Queue(e); }
}  // namespace input_detail

const char* TouchPhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "Began";
        case TouchPhase::Moved: return "Moved";
        case TouchPhase::Stationary: return "Stationary";
        case TouchPhase::Ended: return "Ended";
        case TouchPhase::Canceled: return "Canceled";
    }
    return "?";
}

namespace {
constexpr std::array<const char*, kKeyCount> kKeyNames = {
    "None",       "A",         "B",          "C",           "D",
    "E",          "F",         "G",          "H",           "I",
    "J",          "K",         "L",          "M",           "N",
    "O",          "P",         "Q",          "R",           "S",
    "T",          "U",         "V",          "W",           "X",
    "Y",          "Z",         "Alpha0",     "Alpha1",      "Alpha2",
    "Alpha3",     "Alpha4",    "Alpha5",     "Alpha6",      "Alpha7",
    "Alpha8",     "Alpha9",    "UpArrow",    "DownArrow",   "LeftArrow",
    "RightArrow", "Space",     "Escape",     "Return",      "Tab",
    "Backspace",  "LeftShift", "RightShift", "LeftControl", "RightControl",
    "LeftAlt",    "RightAlt",  "F1",         "F2",          "F3",
    "F4",         "F5",        "F6",         "F7",          "F8",
    "F9",         "F10",       "F11",        "F12",         "Back"};
}  // namespace

Key KeyFromName(const std::string& name) {
    // Starts at 1 to skip "None". The match is exact, including case, and an unknown name gives
    // Key::None.
    for (int i = 1; i < kKeyCount; ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    return Key::None;
}

const char* KeyName(Key k) { return ValidKey(k) ? kKeyNames[static_cast<int>(k)] : "None"; }

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
// Returns a copy, which stays valid after the next Update, unlike references into touches().
Touch Input::GetTouch(int index) {
    KR_ASSERT(index >= 0 && index < touchCount(), "touch index out of range");
    return S().touches[index];
}
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::mouseAsTouch() { return S().mouseAsTouch; }
void Input::SetMouseAsTouch(bool on) { S().mouseAsTouch = on; }

bool Input::GetKey(Key k) { return ValidKey(k) && S().keys[static_cast<int>(k)].held; }
bool Input::GetKeyDown(Key k) { return ValidKey(k) && S().keys[static_cast<int>(k)].down; }
bool Input::GetKeyUp(Key k) { return ValidKey(k) && S().keys[static_cast<int>(k)].up; }
bool Input::backPressed() { return GetKeyDown(Key::Escape) || GetKeyDown(Key::Back); }

Vec2 Input::mousePosition() { return S().mouse; }
bool Input::mousePresent() { return S().mouseSeen; }
bool Input::GetMouseButton(MouseButton b) { return ValidButton(b) && S().buttons[static_cast<int>(b)].held; }
bool Input::GetMouseButtonDown(MouseButton b) { return ValidButton(b) && S().buttons[static_cast<int>(b)].down; }
bool Input::GetMouseButtonUp(MouseButton b) { return ValidButton(b) && S().buttons[static_cast<int>(b)].up; }

Vec2 Input::pointerPosition() {
    const auto& t = S().touches;
    // The first touch wins over the mouse. An ended touch stays listed for its last frame, so the
    // release position can still be read here.
    return t.empty() ? S().mouse : t.front().position;
}
// True for a new finger even while another is already down, so it does not mean that this is the
// first contact.
bool Input::pointerPressed() {
    for (const Touch& t : S().touches)
        if (t.phase == TouchPhase::Began) return true;
    return GetMouseButtonDown(MouseButton::Left);
}
bool Input::pointerDown() {
    // One finger still down is enough, even if another ended this frame.
    for (const Touch& t : S().touches)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return true;
    return GetMouseButton(MouseButton::Left);
}
bool Input::pointerReleased() {
    for (const Touch& t : S().touches)
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return true;
    return GetMouseButtonUp(MouseButton::Left);
}

// Key axes give -1, 0 or 1: two keys for the same side still count once, and opposite sides cancel
// out. Mouse axes are not limited to that range; 25 pixels of movement give 2.5.
float Input::GetAxisRaw(const std::string& name) {
    auto pair = [](Key a1, Key a2, Key b1, Key b2) {
        float v = 0.0f;
        if (GetKey(a1) || GetKey(a2)) v += 1.0f;
        if (GetKey(b1) || GetKey(b2)) v -= 1.0f;
        return v;
    };
    if (name == "Horizontal") return pair(Key::D, Key::RightArrow, Key::A, Key::LeftArrow);
    if (name == "Vertical") return pair(Key::W, Key::UpArrow, Key::S, Key::DownArrow);
    if (name == "Mouse X") return S().mouseDelta.x * kMouseAxisScale;
    if (name == "Mouse Y") return S().mouseDelta.y * kMouseAxisScale;
    // The insert succeeds only the first time, so a misspelt axis polled every frame is logged
    // once.
    if (S().unknownAxes.insert(name).second) Log::Error("Input axis \"" + name + "\" is not set up");
    return 0.0f;
}
// Same value as the raw axis, with no smoothing over time.
float Input::GetAxis(const std::string& name) { return GetAxisRaw(name); }

bool Input::quitRequested() { return S().quit; }
// The request stays set across frames until this or Reset clears it.
void Input::ClearQuit() { S().quit = false; }

// Injected input is only queued, so the getters do not show it until the next Update.
void Input::InjectKey(Key k, bool down) {
    input_detail::RawEvent e;
    e.kind = input_detail::RawEvent::Kind::Key;
    e.key = k;
    e.down = down;
    Queue(e);
}

namespace {
void QueueTouch(input_detail::RawEvent::Kind kind, int id, const Vec2* pos) {
    input_detail::RawEvent e;
    e.kind = kind;
    e.source = input_detail::TouchSource::Script;
    e.id = id;
    if (pos) {
        e.position = *pos;
        e.hasPosition = true;
    }
    Queue(e);
}
}  // namespace

void Input::InjectTouchBegin(int fingerId, Vec2 position) {
    QueueTouch(input_detail::RawEvent::Kind::TouchBegin, fingerId, &position);
}
void Input::InjectTouchMove(int fingerId, Vec2 position) {
    QueueTouch(input_detail::RawEvent::Kind::TouchMove, fingerId, &position);
}
void Input::InjectTouchEnd(int fingerId, Vec2 position) {
    QueueTouch(input_detail::RawEvent::Kind::TouchEnd, fingerId, &position);
}
void Input::InjectTouchEnd(int fingerId) { QueueTouch(input_detail::RawEvent::Kind::TouchEnd, fingerId, nullptr); }
void Input::InjectTouchCancel(int fingerId) {
    QueueTouch(input_detail::RawEvent::Kind::TouchCancel, fingerId, nullptr);
}
void Input::InjectMouseMove(Vec2 position) {
    input_detail::RawEvent e;
    e.kind = input_detail::RawEvent::Kind::MouseMove;
    e.position = position;
    e.hasPosition = true;
    Queue(e);
}
void Input::InjectMouseButton(MouseButton b, bool down) {
    input_detail::RawEvent e;
    e.kind = input_detail::RawEvent::Kind::MouseButton;
    e.button = b;
    e.down = down;
    Queue(e);
}
void Input::InjectMouseWheel(float notches) {
    input_detail::RawEvent e;
    e.kind = input_detail::RawEvent::Kind::MouseWheel;
    e.value = notches;
    Queue(e);
}
void Input::InjectPointer(Vec2 position, bool down) {
    input_detail::RawEvent e;
    e.kind = input_detail::RawEvent::Kind::MouseButton;
    e.button = MouseButton::Left;
    e.down = down;
    e.position = position;
    e.hasPosition = true;
    Queue(e);
}
void Input::InjectQuit() {
    input_detail::RawEvent e;
    e.kind = input_detail::RawEvent::Kind::Quit;
    Queue(e);
}
void Input::InjectResize(int width, int height) {
    input_detail::RawEvent e;
    e.kind = input_detail::RawEvent::Kind::Resize;
    e.width = width;
    e.height = height;
    Queue(e);
}

void Input::Reset() {
    State& s = S();
    bool mouseAsTouch = s.mouseAsTouch;
    s = State{};
    s.mouseAsTouch = mouseAsTouch;
    input_detail::ResetPads();
}

void Input::Update() {
    State& s = S();
    std::erase_if(s.touchStates, [](const TouchState& t) {
        return !t.endPending && (t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled);
    });
    for (TouchState& t : s.touchStates) {
        t.framePosition = t.touch.position;
        if (t.endPending) {
            t.endPending = false;
            t.touch.phase = t.pendingPhase;
            t.touch.position = t.pendingPosition;
            t.touch.deltaPosition = t.pendingPosition - t.framePosition;
        } else {
            t.touch.phase = TouchPhase::Stationary;
            t.touch.deltaPosition = Vec2(0.0f);
        }
    }
    for (Pressable& k : s.keys) k.BeginFrame();
    for (Pressable& b : s.buttons) b.BeginFrame();
    s.mouseDelta = Vec2(0.0f);
    input_detail::BeginPadFrame();
    if (s.wheelPinch) ++s.wheelStillFrames;

    input_detail::PollPlatformEvents();
    // Events queued while applying (none today) wait for the next frame.
    std::vector<input_detail::RawEvent> events = std::move(s.queue);
    s.queue.clear();
    for (const auto& e : events) Apply(e);
    UpdateMirror();  // a Ctrl tapped within the last frame reads as released only now
    if (s.wheelStillFrames > kWheelHoldFrames) EndWheelPinch();
    input_detail::EndPadFrame();

    s.touches.clear();
    for (const TouchState& t : s.touchStates) s.touches.push_back(t.touch);
}

InputSystem::InputSystem(Engine& engine) : engine_(engine) { engine_.AddSystem(this); }
InputSystem::~InputSystem() {
    input_detail::ClosePlatformInput();
    engine_.RemoveSystem(this);
}
void InputSystem::BeginFrame() { Input::Update(); }

void RegisterInputTypes() {}

}  // namespace engine
