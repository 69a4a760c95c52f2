// Inside the scene module: where a value of a scene file's text starts, to place a refusal on its line.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_SCENE
#error "engine/scene/internal/ is private to engine_scene; include engine/scene/scene.h"
#endif

#include <cstddef>
#include <string>

namespace engine::scene_detail {

// Byte offset in `text` where the value named by a JSON pointer ("/objects/3/name") starts, or
// std::string::npos. The text is scanned along the pointer's path without building values.
size_t FindJsonPointer(const std::string& text, const std::string& pointer);

// 1-based line and column (in bytes) of a byte offset.
void LineColumn(const std::string& text, size_t byte, int& line, int& col);

}  // namespace engine::scene_detail
