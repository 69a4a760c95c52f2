// Inside the render module: the interface lists and texture store shared by UiDraw and the GL
// renderer, and the screenshot queue.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_RENDER
#error "engine/render/internal/ is private to engine_render; include engine/render/render.h"
#endif

#include <unordered_map>

#include "engine/render/render.h"

namespace engine::render_detail {

struct UiBatch {
    TextureId tex = 0;
    size_t first = 0;  // vertex index into the list's vertices
    size_t count = 0;
};

struct UiList {
    std::vector<UiVertex> vertices;
    std::vector<UiBatch> batches;
    void Add(const UiVertex* v, size_t count, TextureId tex);
    void Clear() {
        vertices.clear();
        batches.clear();
    }
};

struct CpuTexture {
    int w = 0, h = 0, channels = 0;
    std::vector<std::uint8_t> pixels;
    std::uint64_t version = 1;
};

struct UiState {
    UiList screen;
    UiList world;
    std::unordered_map<TextureId, CpuTexture> textures;
    TextureId nextId = 1;
    // Only a drawing renderer takes triangles; otherwise the lists would grow with nobody to clear them.
    bool accepting = false;
};
UiState& Ui();

struct ScreenshotRequest {
    std::string path;
    float at = 0.0f;
};
std::vector<ScreenshotRequest>& ScreenshotQueue();

// Normals for a mesh that has none: area-weighted face normals (clockwise front faces).
std::vector<Vec3> FaceNormals(const Mesh& m);

}  // namespace engine::render_detail

namespace engine::render_detail {
// A cone standing on the origin, its tip at `height` (the library's "cone").
std::shared_ptr<Mesh> MakeCone(float radius, float height, int segments);
}  // namespace engine::render_detail
