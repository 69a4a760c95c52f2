// A tunnel's bore as the line's other parts see it: the box round the line from portal to portal that
// trains run through, and the hill about it. The cameras stay inside the bore, and the ground chunks
// that a bore passes through leave out the triangles that would show inside it (BoreGroundCut).
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace engine {
class Mesh;
}

namespace Korvane::Track {

class TunnelBore : public engine::Component {
public:
    // The line through the bore at rail height, from the mouth of one portal to the other's.
    std::vector<engine::Vec3> points;
    float halfWidth = 1.5f;  // rail to wall
    float height = 2.0f;     // rail to the underside of the roof
    // The hill round the bore: this far either side of the line, this high over the rail at least, and
    // from this far outside each portal's mouth (the portal wall's thickness).
    float hillWidth = 16.0f;
    float hillHeight = 8.5f;
    float portalDepth = 1.2f;

    // Where a point lies against the nearest stretch of the line: `along` from the first point (negative
    // before it, past `length()` beyond the last), `across` to the right, `up` above the rail.
    struct Place {
        float along = 0.0f, across = 0.0f, up = 0.0f;
    };
    Place Locate(const engine::Vec3& p) const;
    float length() const;

    // Inside the bore, at least `margin` from its walls, roof and floor.
    bool InBore(const engine::Vec3& p, float margin) const;
    // In the hill round the bore or within `margin` of it (the bore itself, `margin` inside, is not).
    bool InHill(const engine::Vec3& p, float margin) const;
    // Where the segment from `a` to `b` first enters the hill (InHill with `margin`), as a share of the
    // way (0..1); above 1 when it never does.
    float FirstHill(const engine::Vec3& a, const engine::Vec3& b, float margin) const;
    // The point moved into the bore's cross-section (its along-line place kept), `margin` inside.
    engine::Vec3 IntoBore(const engine::Vec3& p, float margin) const;
    // Does the triangle pass through the inside of the bore between portals (above `floor` over the
    // rail and under the roof)?
    bool Crosses(const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& c, float floor) const;

private:
    struct Frame {
        engine::Vec3 origin;
        engine::Vec3 dir;    // horizontal, unit
        engine::Vec3 right;  // horizontal, unit
        float length, rise, start;
    };
    const std::vector<Frame>& Frames() const;
    mutable std::vector<Frame> frames_;
    mutable std::vector<engine::Vec3> framed_;
};

// Beside a TerrainChunk: on Awake, after the chunk has meshed its ground, leaves out of the mesh every
// triangle that passes through one of `bores`, where the ground turns from a portal's cutting to the
// hill over the bore. The portal walls, the bore's own faces and the cover over each portal's first
// stretch hide the gaps.
class BoreGroundCut : public engine::Component {
public:
    std::vector<engine::Handle<TunnelBore>> bores;
    // Ground this far above the rail or lower stays (the formation under the ballast).
    float floor = -0.15f;

    void Awake() override;
    // Drops the triangles of `mesh` that cross any of the bores; the number dropped.
    static int Cut(engine::Mesh& mesh, const std::vector<const TunnelBore*>& bores, float floor);
};

}  // namespace Korvane::Track
