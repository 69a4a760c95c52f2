// SDL's events turned into input records. Positions become pixels of the drawing surface with the
// origin at the bottom-left, whatever the window's own (top-left, possibly HiDPI) units are.
#include <SDL.h>

#include "engine/core/mesh.h"
#include "engine/input/sdl_events.h"

namespace engine::input_detail {

namespace {

// Pulls pending SDL events and turns those the engine uses into RawEvent records.
// PollPlatformEvents drains the queue, Translate picks a case by event type, and Push hands each
// finished record on in the order SDL reported it. Mouse positions go through FromWindow and
// finger positions through FromNormalised, because SDL reports the two in different units. Keys go
// through FromSdl, and a key with no counterpart in Key produces no record.
Key FromSdl(const SDL_Keysym& k) {
    SDL_Keycode c = k.sym;
    // The three range tests need matching runs in SDL's codes and in Key: SDLK_c is 2 past SDLK_a,
    // so it gives Key::A + 2, Key::C. A value inserted inside a run of Key would shift the keys
    // after it.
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
    // If the window can no longer be found, the surface size stands in for it and both scales
    // become 1.
    int ww = Screen::width(), wh = Screen::height();
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(ww) : 1.0f;
    float sy = wh > 0 ? static_cast<float>(Screen::height()) / static_cast<float>(wh) : 1.0f;
    // In an 800x600 window with a 1600x1200 surface both scales are 2, so a click at (100, 50)
    // becomes (200, 1200 - 100) = (200, 1100).
    return Vec2(static_cast<float>(x) * sx, static_cast<float>(Screen::height()) - static_cast<float>(y) * sy);
}

// SDL gives fingers as 0..1 fractions measured from the top-left, so no window size is needed. On
// a 1600x1200 surface (0.25, 0.25) becomes (400, 900).
Vec2 FromNormalised(float x, float y) {
    return Vec2(x * static_cast<float>(Screen::width()), (1.0f - y) * static_cast<float>(Screen::height()));
}

void Translate(const SDL_Event& ev) {
    RawEvent e;
    switch (ev.type) {
    case SDL_QUIT:
        e.kind = RawEvent::Kind::Quit;
        Push(e);
        break;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
            e.kind = RawEvent::Kind::Quit;
            Push(e);
        } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            e.kind = RawEvent::Kind::Resize;
            e.width = ev.window.data1;
            e.height = ev.window.data2;
            if (SDL_Window* w = SDL_GetWindowFromID(ev.window.windowID)) {
                int dw = 0, dh = 0;
                // The event carries window units, which are smaller than pixels on a HiDPI
                // display. The drawable size replaces them only when both sides are positive.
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
        // Auto-repeat is dropped, so a held key gives one down record and later one up record.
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
        // Without this test a tap would arrive twice, as a finger and as a left click made up by
        // SDL.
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
    // Without SDL video there is no queue to drain, and scripted input is the only source.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) Translate(ev);
}

}  // namespace engine::input_detail
