// Inside the render module: building the GL renderer's shader programs.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_RENDER
#error "engine/render/internal/ is private to engine_render; include engine/render/render.h"
#endif

#include <epoxy/gl.h>

#include <iterator>
#include <string>

namespace engine::render_detail {

// What a mesh program does for each pixel, one bit each: a ground texture, the sun and the lamps,
// fog, the sun shadow map's taps (only with lighting). A program leaves out what its bits do not ask
// for. Above the bits, the lamps a lit program sums (MeshLampsFor): a fixed count, since the driver
// unrolls a loop up to a uniform count into all eight turns and then pays for every one of them.
enum MeshFeature : unsigned { kMeshTextured = 1, kMeshLit = 2, kMeshFog = 4, kMeshSunShadows = 8 };
constexpr unsigned kMeshLampShift = 4;
constexpr int kMeshLampCounts[] = {0, 1, 2, 4, 8};
constexpr unsigned kMeshVariants = 16u * std::size(kMeshLampCounts);
// The variant bits for summing at least `lamps` lamps (0..8): the smallest count that holds them.
constexpr unsigned MeshLampsFor(int lamps) {
    unsigned i = 0;
    while (i + 1 < std::size(kMeshLampCounts) && kMeshLampCounts[i] < lamps) ++i;
    return i << kMeshLampShift;
}

// A program meshes are drawn with (`features`: MeshFeature bits), and the one for interface
// triangles; `es` picks GLSL ES 3.00 over GLSL 3.30 core. 0, with the driver's reason in `err`, when
// one fails to build.
GLuint LinkMeshProgram(bool es, unsigned features, std::string& err);
GLuint LinkUiProgram(bool es, std::string& err);
// The shadow map's depth pass, the sky behind a camera, falling rain or snow, and the FXAA pass.
GLuint LinkDepthProgram(bool es, std::string& err);
GLuint LinkSkyProgram(bool es, bool moon, std::string& err);
GLuint LinkFallProgram(bool es, std::string& err);
GLuint LinkFxaaProgram(bool es, std::string& err);
// The 3D picture drawn smaller than the frame, scaled up to it.
GLuint LinkScaleUpProgram(bool es, std::string& err);

// Tests: every later link of the program called `name` ("mesh", "interface", "FXAA", "sky", ...) gets
// a body the compiler refuses, so that the paths reporting a program that did not build can run on a
// working driver. An empty name stops it. Call it before the renderer that should see it is made.
void RefuseProgramForTests(const std::string& name);

}  // namespace engine::render_detail
