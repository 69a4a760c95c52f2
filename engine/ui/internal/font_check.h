// Internal to engine/ui: checking a font file before stb_truetype reads it, which trusts every
// offset in the file.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_UI
#error "engine/ui/internal/ is private to engine_ui; include engine/ui/ui.h"
#endif

#include <cstddef>
#include <string>

namespace engine {

// "" when the font can be read for the code points first..last (their glyphs, outlines and
// metrics all inside the file), else what is wrong with it. Follows the same reads the rasteriser
// makes, each one checked against the file's size.
std::string CheckTrueTypeFont(const unsigned char* data, size_t size, int first, int last);

}  // namespace engine
