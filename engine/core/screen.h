// The size of the drawing surface, as game code and the interface read it.
#pragma once

namespace engine {

// The drawing surface's size in pixels (the window, the offscreen target, or 1280x720 headless).
namespace Screen {
int width();
int height();
void SetSize(int w, int h);
float dpi();
}  // namespace Screen

}  // namespace engine
