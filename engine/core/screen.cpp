// The drawing surface's size, set by the window, the offscreen target or the headless default.
#include "engine/core/screen.h"

#include <algorithm>

namespace engine {

namespace Screen {
namespace {
int g_width = 1280, g_height = 720;
}
int width() { return g_width; }
int height() { return g_height; }
void SetSize(int w, int h) {
    g_width = std::max(1, w);
    g_height = std::max(1, h);
}
float dpi() { return 96.0f; }
}  // namespace Screen

}  // namespace engine
