// SDL's events (window, keys, mouse, fingers, controllers) turned into input records. Positions become pixels of the
// drawing surface with the origin at the bottom-left, whatever the window's own (top-left, possibly HiDPI) units are.
#include "sdl_events.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/core/mesh.h"

namespace engine::input_detail {

namespace {

// Drains SDL's event queue and hands what the game uses to Push as RawEvent records, in the order
// SDL delivered it. PollPlatformEvents runs the loop, and Translate picks the record kind, with
// the small helpers above it converting keys, positions, buttons and axes into the engine's own
// terms. Events with no engine counterpart are dropped here. The only state kept between polls is
// the table of open controllers with its two start-up flags. It decides which controller events
// pass, and it lasts until ClosePlatformInput empties it.
Key FromSdl(const SDL_Keysym& k) {
    SDL_Keycode c = k.sym;
    // The offset arithmetic relies on Key listing A..Z, Alpha0..Alpha9 and F1..F12 without gaps
    // and in SDL's order: SDLK_c is SDLK_a + 2, so it lands on Key::A + 2, which is Key::C.
    // Inserting an enumerator inside one of those runs would shift every key after it.
    if (c >= SDLK_a && c <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (c - SDLK_a));
    if (c >= SDLK_0 && c <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (c - SDLK_0));
    if (c >= SDLK_F1 && c <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (c - SDLK_F1));
    switch (c) {
        case SDLK_UP: return Key::UpArrow;
        case SDLK_DOWN: return Key::DownArrow;
        case SDLK_LEFT: return Key::LeftArrow;
        case SDLK_RIGHT: return Key::RightArrow;
        case SDLK_SPACE: return Key::Space;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        case SDLK_AC_BACK: return Key::Back;
        default: return Key::None;
    }
}

// Window units to surface pixels, y flipped.
Vec2 FromWindow(Uint32 windowId, int x, int y) {
    // The surface size is the fallback when the window id is unknown, which makes both scales 1.
    // With an 800x600 window on a 1600x1200 surface the scales are 2, so a click at (100, 50)
    // becomes (200, 1200 - 100) = (200, 1100).
    int ww = Screen::width(), wh = Screen::height();
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(ww) : 1.0f;
    float sy = wh > 0 ? static_cast<float>(Screen::height()) / static_cast<float>(wh) : 1.0f;
    return Vec2(static_cast<float>(x) * sx, static_cast<float>(Screen::height()) - static_cast<float>(y) * sy);
}

// SDL reports fingers as fractions of the window from its top-left corner, so no window size is
// needed. On a 1600x1200 surface (0.25, 0.25) becomes (400, 900).
Vec2 FromNormalised(float x, float y) {
    return Vec2(x * static_cast<float>(Screen::width()), (1.0f - y) * static_cast<float>(Screen::height()));
}

// Controllers we opened, by SDL instance id; SDL sends their events only while they are open.
struct Controllers {
    std::map<SDL_JoystickID, SDL_GameController*> open;
    // Set on the first attempt whether or not it succeeds, so a failing controller start-up is
    // logged once and not retried on every poll.
    bool triedInit = false;
    bool initialised = false;
};
// One table for the whole process, built on first use. Its destructor does not close the SDL
// handles, since the map holds plain pointers; ClosePlatformInput has to do that.
Controllers& C() {
    static Controllers c;
    return c;
}

GamepadButton ButtonFromSdl(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DpadRight;
        default: return GamepadButton::Count;  // paddles, touchpad click, ...: not used
    }
}

// SDL's axes are -32768..32767 with +y down; ours are -1..1 with +y up.
bool AxisFromSdl(Uint8 a, Sint16 raw, GamepadAxis& axis, float& value) {
    // The negative side has one step more than the positive: -32768 / 32767 is slightly below -1,
    // so it is clamped. Triggers only use 0..32767 and therefore come out as 0..1.
    float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    bool flip = false;
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: axis = GamepadAxis::LeftX; break;
        case SDL_CONTROLLER_AXIS_LEFTY: axis = GamepadAxis::LeftY, flip = true; break;
        case SDL_CONTROLLER_AXIS_RIGHTX: axis = GamepadAxis::RightX; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: axis = GamepadAxis::RightY, flip = true; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: axis = GamepadAxis::LeftTrigger; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: axis = GamepadAxis::RightTrigger; break;
        default: return false;
    }
    // Only the vertical stick axes are flipped: a stick pushed fully down reads 32767 in SDL and
    // leaves here as -1.
    value = flip ? -v : v;
    return true;
}

// Takes a device index, which is only good for opening. All later events name the controller by
// its instance id, so that id becomes the key of the table and the id of the record.
void OpenController(int deviceIndex) {
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (!gc) {
        Log::Warning(std::string("A controller was plugged in but cannot be opened: ") + SDL_GetError());
        return;
    }
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    if (C().open.count(id)) {  // announced twice (start-up and hot-plug can overlap)
        // SDL counts opens of the same device, so this close only gives back the extra reference.
        // The handle in the table stays valid, and no second PadAdded is sent.
        SDL_GameControllerClose(gc);
        return;
    }
    C().open[id] = gc;
    RawEvent e;
    e.kind = RawEvent::Kind::PadAdded;
    e.source = TouchSource::Sdl;
    e.id = id;
    // SDL may have no name for the device and return null, which must not be assigned to a
    // std::string.
    const char* name = SDL_GameControllerName(gc);
    e.name = name ? name : "";
    Push(e);
}

// Takes an instance id, unlike OpenController. An id that is not in the table is ignored, so a
// PadRemoved is pushed only for a controller that was announced with PadAdded. Erasing the entry
// also makes Translate drop any button or axis events still queued for it.
void CloseController(SDL_JoystickID id) {
    auto it = C().open.find(id);
    if (it == C().open.end()) return;
    SDL_GameControllerClose(it->second);
    C().open.erase(it);
    RawEvent e;
    e.kind = RawEvent::Kind::PadRemoved;
    e.source = TouchSource::Sdl;
    e.id = id;
    Push(e);
}

void Translate(const SDL_Event& ev) {
    // Starts from the record's defaults. Only controller and finger records set `source` in this
    // function; key, mouse and window records keep the default one.
    RawEvent e;
    switch (ev.type) {
        case SDL_QUIT:
            e.kind = RawEvent::Kind::Quit;
            Push(e);
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                // SDL usually follows the closing of the last window with SDL_QUIT, so one click
                // on the close button can queue two Quit records.
                e.kind = RawEvent::Kind::Quit;
                Push(e);
            } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                e.kind = RawEvent::Kind::Resize;
                e.width = ev.window.data1;
                e.height = ev.window.data2;
                // The event's own size is in window units, which on a HiDPI display are fewer than
                // the pixels drawn. The drawable size replaces it when the window is found and
                // both sides are positive; otherwise the event's size stands.
                if (SDL_Window* w = SDL_GetWindowFromID(ev.window.windowID)) {
                    int dw = 0, dh = 0;
                    SDL_GL_GetDrawableSize(w, &dw, &dh);
                    if (dw > 0 && dh > 0) {
                        e.width = dw;
                        e.height = dh;
                    }
                }
                Push(e);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is dropped, so a held key gives one press and one release.
            if (ev.key.repeat) break;
            e.kind = RawEvent::Kind::Key;
            e.key = FromSdl(ev.key.keysym);
            e.down = ev.type == SDL_KEYDOWN;
            if (e.key != Key::None) Push(e);
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;  // a finger already reported as a touch
            e.kind = RawEvent::Kind::MouseMove;
            e.position = FromWindow(ev.motion.windowID, ev.motion.x, ev.motion.y);
            e.hasPosition = true;
            Push(e);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also makes up mouse clicks from fingers. Without this test a tap would arrive
            // both as a touch and as a left click.
            if (ev.button.which == SDL_TOUCH_MOUSEID) break;
            e.kind = RawEvent::Kind::MouseButton;
            if (ev.button.button == SDL_BUTTON_LEFT) e.button = MouseButton::Left;
            else if (ev.button.button == SDL_BUTTON_RIGHT) e.button = MouseButton::Right;
            else if (ev.button.button == SDL_BUTTON_MIDDLE) e.button = MouseButton::Middle;
            else break;
            e.down = ev.type == SDL_MOUSEBUTTONDOWN;
            e.position = FromWindow(ev.button.windowID, ev.button.x, ev.button.y);
            e.hasPosition = true;
            Push(e);
            break;
        case SDL_MOUSEWHEEL:
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
            e.kind = RawEvent::Kind::MouseWheel;
            // With "natural" scrolling SDL reports the direction as flipped, and the sign is
            // turned back: a preciseY of 1 becomes -1. Fractions of a notch from smooth wheels and
            // touchpads are kept.
            e.value = ev.wheel.preciseY * (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
            Push(e);
            break;
        // The two device events use `which` differently: a device index when added, an instance id
        // when removed. Swapping them would open or close the wrong controller.
        case SDL_CONTROLLERDEVICEADDED: OpenController(ev.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: CloseController(ev.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (!C().open.count(ev.cbutton.which)) break;
            e.kind = RawEvent::Kind::PadButton;
            e.source = TouchSource::Sdl;
            e.id = ev.cbutton.which;
            e.padButton = ButtonFromSdl(ev.cbutton.button);
            e.down = ev.type == SDL_CONTROLLERBUTTONDOWN;
            // Count is ButtonFromSdl's answer for a button the engine has no name for, so it must
            // never reach Push.
            if (e.padButton != GamepadButton::Count) Push(e);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (!C().open.count(ev.caxis.which)) break;
            e.kind = RawEvent::Kind::PadAxis;
            e.source = TouchSource::Sdl;
            e.id = ev.caxis.which;
            if (AxisFromSdl(ev.caxis.axis, ev.caxis.value, e.padAxis, e.value)) Push(e);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            e.kind = ev.type == SDL_FINGERDOWN ? RawEvent::Kind::TouchBegin
                     : ev.type == SDL_FINGERUP ? RawEvent::Kind::TouchEnd
                                               : RawEvent::Kind::TouchMove;
            e.source = TouchSource::Sdl;
            e.id = static_cast<std::int64_t>(ev.tfinger.fingerId);
            e.position = FromNormalised(ev.tfinger.x, ev.tfinger.y);
            e.hasPosition = true;
            Push(e);
            break;
        default: break;
    }
}

}  // namespace

void PollPlatformEvents() {
    // Leaves before touching the controllers or the queue when SDL video is down, and leaves
    // triedInit alone, so controller support starts on the first poll after video comes up.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    Controllers& c = C();
    if (!c.triedInit) {
        c.triedInit = true;
        // Announces the controllers already plugged in as added devices on the next poll.
        c.initialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!c.initialised) Log::Warning(std::string("No game controllers: ") + SDL_GetError());
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) Translate(ev);
}

// Handles are closed before the subsystem that owns them is shut down. No PadRemoved records are
// pushed for them.
void ClosePlatformInput() {
    Controllers& c = C();
    // After SDL_Quit the handles are already gone.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (auto& [id, gc] : c.open) SDL_GameControllerClose(gc);
    c.open.clear();
    // SDL counts subsystem starts, so it is stopped only if the start made in PollPlatformEvents
    // succeeded.
    if (c.initialised && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Clears triedInit as well, so a later poll starts controller support again.
    c = Controllers{};
}

}  // namespace engine::input_detail
