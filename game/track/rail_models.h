// The source models track pieces are built from, made here rather than loaded: a one-unit stretch
// of two rails (z from -0.5 to 0.5, end caps on both faces) and one tie. The rails stand on y = 0,
// which is where the curve runs; the tie lies just below it.
#pragma once

#include <memory>

#include "engine/core/mesh.h"

namespace Korvane::Track {

struct RailProfile {
    float gauge = 0.32f;  // distance between the rail centres
    float height = 0.05f;
    float headWidth = 0.03f;
    float headDepth = 0.012f;
    float webWidth = 0.012f;
    float footWidth = 0.06f;
    float footDepth = 0.008f;
};

std::shared_ptr<engine::Mesh> MakeRailModel(const RailProfile& profile = {});
// A sleeper under both rails, centred on x = 0 and z = 0, its top at y = 0.
std::shared_ptr<engine::Mesh> MakeTieModel(float length = 0.56f, float width = 0.08f, float height = 0.04f);

// Library names of the two models ("TrackRail", "TrackTie"), registered by RegisterTrackTypes.
inline constexpr const char* kRailModelName = "TrackRail";
inline constexpr const char* kTieModelName = "TrackTie";

}  // namespace Korvane::Track
