// Ground with relief: value-noise hills, cut and filled to a flat formation along the line with
// embankment and cutting sides, meshed chunk by chunk; and the library's cone.
#include <algorithm>
#include <cmath>

#include "engine/reflect/batch.h"
#include "render_detail.h"

namespace engine {

namespace {

// Answers ground heights and colours from noise and the nearest line segment, then samples them on
// grids to make chunk meshes. The first query runs Prepare, which caches the segments, a bucket
// grid over them and the reach of the side slopes; points and shape parameters must therefore be
// set before it. A waking chunk goes through BuildAhead, which claims a mesh already waiting in
// the line's prebuilt_ list or builds those of the chunks still to wake as one batch. For each
// mesh, Cells validates, Allocate sizes and Fill computes, with HoldCorners correcting heights
// before normals are taken. The cone at the end is independent of all this.
constexpr float kBucket = 32.0f;

// The casts to unsigned make negative coordinates wrap modulo 2^32, so cells west or south of the
// origin hash as well defined as the others.
std::uint32_t Hash(int x, int z, int seed) {
    std::uint32_t h =
        std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(z) * 0xd8163841u ^ std::uint32_t(seed) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// The low 16 bits map onto -1 to 1 with both ends included: 0 gives -1 and 65535 gives 65535 /
// 32767.5 - 1 = 1.
float Lattice(int x, int z, int seed) { return float(Hash(x, z, seed) & 0xffffu) / 32767.5f - 1.0f; }

float ValueNoise(float x, float z, int seed) {
    // floor, not a plain cast, keeps the fraction in 0 to 1 for negative input: x = -0.25 lies in
    // cell -1 with tx = 0.75, where truncation would give cell 0 and a negative fraction.
    float fx = std::floor(x), fz = std::floor(z);
    int ix = int(fx), iz = int(fz);
    float tx = x - fx, tz = z - fz;
    // Smoothstep has zero slope at 0 and 1, so neighbouring cells join without a crease; 0.25
    // becomes 0.0625 * 2.5 = 0.156.
    tx = tx * tx * (3.0f - 2.0f * tx);
    tz = tz * tz * (3.0f - 2.0f * tz);
    float a = Lattice(ix, iz, seed), b = Lattice(ix + 1, iz, seed);
    float c = Lattice(ix, iz + 1, seed), d = Lattice(ix + 1, iz + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * tz;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---------------------------------------------------------------- line

void TerrainLine::Awake() {
    // The ground height is added to the child's own y, so a child placed at y = 2 ends 2 above the
    // ground. Only direct children move, and a root listed twice has its children raised twice.
    for (const Handle<Transform>& root : snap) {
        Transform* t = root.Get();
        if (!t) continue;
        for (Transform* child : t->children()) {
            Vec3 p = child->position();
            p.y += Height(p.x, p.z);
            child->SetPosition(p);
        }
    }
}

void TerrainLine::Prepare() const {
    // Everything below runs once per line. The flag has no lock, which is why BuildAhead calls
    // this before it starts its batch.
    if (prepared_) return;
    prepared_ = true;
    segments_.clear();
    buckets_.clear();
    // (first point, kind) of every polyline, in point order; points before the first start are a line
    std::vector<std::pair<int, int>> runs;
    for (size_t k = 0; k < starts.size(); ++k) {
        int kind = k < kinds.size() ? kinds[k] : kLine;
        if (kind != kLine && kind != kChannel && kind != kCover) {
            Log::Warning("TerrainLine " + gameObject().name() + ": polyline " + std::to_string(k) + " has kind " +
                         std::to_string(kind) + " (0 line, 1 channel, 2 cover); taken as a line");
            kind = kLine;
        }
        runs.emplace_back(starts[k], kind);
    }
    // The stable sort keeps polylines with the same start in their listed order; the loop below
    // then steps past the earlier ones, so the last listed gives the kind.
    std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (runs.empty() || runs.front().first > 0) runs.insert(runs.begin(), {0, kLine});
    float highest = 0.0f;
    size_t run = 0;
    // Writing i + 1 < size, not i < size - 1, keeps an empty list from wrapping the unsigned
    // count.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        while (run + 1 < runs.size() && runs[run + 1].first <= int(i)) ++run;
        // No segment joins two polylines. With starts {0, 3} and five points the segments are 0-1,
        // 1-2 and 3-4; at i = 2 the next start is 3, so 2-3 is left out. A point that is not
        // finite drops the segments on both sides of it.
        bool breakHere = run + 1 < runs.size() && runs[run + 1].first == int(i + 1);
        if (breakHere || !Finite(points[i]) || !Finite(points[i + 1])) continue;
        segments_.push_back({points[i], points[i + 1], runs[run].second});
        highest = std::max({highest, std::fabs(points[i].y), std::fabs(points[i + 1].y)});
    }
    float rel = std::isfinite(relief) ? std::clamp(relief, 0.0f, 200.0f) : 0.0f;
    float slope = std::isfinite(sideSlope) ? std::clamp(sideSlope, 0.2f, 10.0f) : 1.6f;
    float bed = std::isfinite(bedWidth) ? std::clamp(bedWidth, 0.0f, 50.0f) : 2.6f;
    // The distance at which a side slope has met the natural ground: the two differ by at most
    // relief + highest + bedDepth, and the added 1 covers a bedDepth of up to 1. Relief 4, points
    // at height 0, bed 2.6 and slope 1.6 give 2.6 + 5 * 1.6 = 10.6. The cap of 400 bounds how many
    // buckets a segment enters.
    reach_ = std::min(bed + (rel + highest + 1.0f) * slope, 400.0f);
    if (segments_.empty()) return;
    Vec2 lo(1e30f), hi(-1e30f);
    for (const Segment& s : segments_) {
        lo = glm::min(lo, glm::min(Vec2(s.a.x, s.a.z), Vec2(s.b.x, s.b.z)));
        hi = glm::max(hi, glm::max(Vec2(s.a.x, s.a.z), Vec2(s.b.x, s.b.z)));
    }
    // The grid extends reach_ beyond the outermost points, so a position outside it is beyond the
    // influence of the line.
    gridMin_ = lo - Vec2(reach_);
    gridW_ = std::clamp(int((hi.x - lo.x + 2.0f * reach_) / kBucket) + 1, 1, 4096);
    gridH_ = std::clamp(int((hi.y - lo.y + 2.0f * reach_) / kBucket) + 1, 1, 4096);
    buckets_.assign(size_t(gridW_) * size_t(gridH_), {});
    // Each segment goes into every bucket its bounding box, widened by reach_, touches. A query
    // can then look in the one bucket that holds its position and still meet every segment within
    // reach_.
    for (size_t k = 0; k < segments_.size(); ++k) {
        const Segment& s = segments_[k];
        Vec2 a = glm::min(Vec2(s.a.x, s.a.z), Vec2(s.b.x, s.b.z)) - Vec2(reach_) - gridMin_;
        Vec2 b = glm::max(Vec2(s.a.x, s.a.z), Vec2(s.b.x, s.b.z)) + Vec2(reach_) - gridMin_;
        int x0 = std::clamp(int(a.x / kBucket), 0, gridW_ - 1), x1 = std::clamp(int(b.x / kBucket), 0, gridW_ - 1);
        int z0 = std::clamp(int(a.y / kBucket), 0, gridH_ - 1), z1 = std::clamp(int(b.y / kBucket), 0, gridH_ - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) buckets_[size_t(z) * size_t(gridW_) + size_t(x)].push_back(int(k));
    }
}

// Limits should not exceed reach_, because a segment farther away may be absent from the bucket.
// When nothing is nearer than the limit, the limit itself comes back with height 0 and kLine, so
// callers test the result against the limit they passed.
float TerrainLine::NearestLine(float x, float z, float limit, float& lineHeight, int* kind) const {
    Prepare();
    lineHeight = 0.0f;
    if (kind) *kind = kLine;
    float best = limit;
    if (segments_.empty()) return best;
    // floor sends a position just below the grid's edge to -1, which the range test rejects; a
    // plain cast would round it into bucket 0.
    int bx = int(std::floor((x - gridMin_.x) / kBucket)), bz = int(std::floor((z - gridMin_.y) / kBucket));
    if (bx < 0 || bz < 0 || bx >= gridW_ || bz >= gridH_) return best;
    Vec2 p(x, z);
    for (int k : buckets_[size_t(bz) * size_t(gridW_) + size_t(bx)]) {
        const Segment& s = segments_[size_t(k)];
        Vec2 a(s.a.x, s.a.z), b(s.b.x, s.b.z);
        Vec2 ab = b - a;
        float len2 = glm::dot(ab, ab);
        // t is the foot of the perpendicular, held to the segment's ends. A segment without
        // horizontal length would divide by zero, so its first point stands for it.
        float t = len2 > 1e-12f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        float d = glm::length(p - (a + ab * t));
        // The strict comparison lets the earlier segment win a tie, as at the point shared by two
        // consecutive segments.
        if (d < best) {
            best = d;
            lineHeight = s.a.y + (s.b.y - s.a.y) * t;
            if (kind) *kind = s.kind;
        }
    }
    return best;
}

float TerrainLine::NaturalHeight(float x, float z) const {
    float rel = std::isfinite(relief) ? std::clamp(relief, 0.0f, 200.0f) : 0.0f;
    if (rel <= 0.0f) return 0.0f;
    // The lower bound of 1 keeps the frequency below finite for a zero or negative wavelength.
    float wl = std::isfinite(wavelength) ? std::max(wavelength, 1.0f) : 140.0f;
    float sum = 0.0f, amp = 1.0f, norm = 0.0f, f = 1.0f / wl;
    // Four octaves, each 0.45 times as strong and 2.1 times as fine as the last, with a seed of
    // its own so that the same pattern is not laid over itself.
    for (int o = 0; o < 4; ++o) {
        sum += ValueNoise(x * f, z * f, seed + o * 101) * amp;
        norm += amp;
        amp *= 0.45f;
        f *= 2.1f;
    }
    // Dividing by the summed amplitudes (1 + 0.45 + 0.2025 + 0.091 = 1.744) keeps the result
    // within plus or minus relief, which the computation of reach_ relies on.
    return rel * sum / norm;
}

float TerrainLine::Height(float x, float z) const {
    Prepare();
    float natural = NaturalHeight(x, z);
    float lineY = 0.0f;
    int kind = kLine;
    float d = NearestLine(x, z, reach_, lineY, &kind);
    // Also the way out for a line without segments, since NearestLine then returns the limit.
    if (d >= reach_) return natural;
    float bed = std::isfinite(bedWidth) ? std::clamp(bedWidth, 0.0f, 50.0f) : 2.6f;
    float slope = std::isfinite(sideSlope) ? std::clamp(sideSlope, 0.2f, 10.0f) : 1.6f;
    float depth = std::isfinite(bedDepth) ? bedDepth : 0.3f;
    float formation = lineY - depth;
    // The height gained or lost beyond the flat bed. At d = 5.8 with bed 2.6 and slope 1.6 it is
    // 2: with the formation at -0.3, natural ground at 2 is cut to 1.7, and natural ground at -3
    // is filled to -2.3.
    float side = std::max(0.0f, d - bed) / slope;
    if (kind == kChannel) return std::min(natural, formation + side);     // never filled
    if (kind == kCover) return std::max(natural, formation - side);       // never cut
    if (natural > formation) return std::min(natural, formation + side);  // a cutting
    return std::max(natural, formation - side);                           // an embankment
}

Vec4 TerrainLine::ColorAt(float x, float z, float height, const Vec3& normal) const {
    float lineY = 0.0f;
    float bed = std::isfinite(bedWidth) ? bedWidth : 2.6f;
    int kind = kLine;
    // The paint reaches 0.8 past the flat bed. The nearest segment of any kind decides, so a
    // channel or cover closer than the line suppresses it.
    if (NearestLine(x, z, bed + 0.8f, lineY, &kind) < bed + 0.8f && kind == kLine) return bedColor;
    // At least 0.5, so that a relief of 0 does not divide by zero in the next line.
    float rel = std::max(std::isfinite(relief) ? relief : 0.0f, 0.5f);
    float t = std::clamp((height + rel) / (2.0f * rel), 0.0f, 1.0f);
    t = t * t * (3.0f - 2.0f * t);
    Vec4 c = lowColor + (highColor - lowColor) * t;
    // a little mottling so that wide plains are not flat colour
    float m = ValueNoise(x * 0.07f, z * 0.07f, seed + 7) * 0.06f;
    c = Vec4(Vec3(c) * (1.0f + m), c.a);
    // Rock begins to show at normal.y = 0.93, a slope of about 22 degrees, and covers fully at
    // 0.73, about 43 degrees.
    float steep = std::clamp((0.93f - normal.y) / 0.2f, 0.0f, 1.0f);
    return c + (rockColor - c) * steep;
}

// ---------------------------------------------------------------- chunk

void TerrainChunk::Awake() {
    MeshFilter* mf = GetComponent<MeshFilter>();
    if (!mf) mf = gameObject().AddComponent<MeshFilter>();
    const TerrainLine* l = line.Get();
    std::shared_ptr<Mesh> m = l ? BuildAhead(*l) : nullptr;
    // Set even when no mesh resulted, so that later batches leave this chunk out.
    built_ = true;
    if (!m) {
        Log::Error("TerrainChunk " + gameObject().name() + ": no ground built (needs a line and a positive size)");
        return;
    }
    mf->SetSharedMesh(std::move(m));
}

std::shared_ptr<Mesh> TerrainChunk::BuildAhead(const TerrainLine& l) const {
    auto take = [&]() -> std::shared_ptr<Mesh> {
        // An entry for this chunk is removed whether or not it still matches; a stale one yields
        // null and the chunk is built afresh.
        for (auto it = l.prebuilt_.begin(); it != l.prebuilt_.end(); ++it) {
            if (it->first != this) continue;
            TerrainLine::Prebuilt p = std::move(it->second);
            l.prebuilt_.erase(it);
            if (l.prebuilt_.empty()) l.prebuilt_.shrink_to_fit();
            // Built from what the chunk said then: a chunk changed since builds again.
            bool same = p.origin == origin && p.size == size && p.cellSize == cellSize;
            return same ? std::move(p.mesh) : nullptr;
        }
        return nullptr;
    };
    if (std::shared_ptr<Mesh> m = take()) return m;
    // A scene's chunks wake one after another in one batch: the first builds them all.
    std::vector<const TerrainChunk*> chunks;
    for (TerrainChunk* c : Engine::Get().FindObjectsOfType<TerrainChunk>())
        if (c == this || (!c->built_ && c->line.Get() == &l)) chunks.push_back(c);
    // The engine's search may not list this chunk, yet its mesh is the one the caller waits for.
    if (std::find(chunks.begin(), chunks.end(), this) == chunks.end()) chunks.push_back(this);
    struct Job {
        const TerrainChunk* chunk;
        Grid grid;
        std::shared_ptr<Mesh> mesh;
        std::vector<float> heights;
    };
    std::vector<Job> jobs;
    jobs.reserve(chunks.size());
    for (const TerrainChunk* c : chunks) {
        Job j{c, {}, nullptr, {}};
        // A chunk with a bad size gets no job; if it is the waking one, the result stays null and
        // Awake logs the error.
        if (!c->Cells(j.grid)) continue;
        jobs.push_back(std::move(j));
    }
    l.Prepare();  // the line's lookup tables are built once, here, before any worker reads them
    // Each job sizes its own chunk's arrays and fills them: no two jobs touch the same mesh.
    RunBatch(jobs.size(), [&](size_t k) {
        Job& j = jobs[k];
        j.mesh = j.chunk->Allocate(j.grid, j.heights);
        j.chunk->Fill(l, j.grid, *j.mesh, j.heights);
    });
    std::shared_ptr<Mesh> mine;
    // Needs every job finished. Back on the calling thread, the waking chunk takes its mesh and
    // the others are stored with the settings they were built from.
    for (Job& j : jobs) {
        j.mesh->MarkChanged();
        if (j.chunk == this) mine = std::move(j.mesh);
        else l.prebuilt_.push_back({j.chunk, {j.chunk->origin, j.chunk->size, j.chunk->cellSize, std::move(j.mesh)}});
    }
    return mine;
}

void TerrainChunk::HoldCorners(const TerrainLine& l, std::vector<float>& h, int gw, int nx, int nz, float sx,
                               float sz) const {
    // A cell is flat between its corners, so a cell the formation passes through could cut a corner up
    // through the ballast (from a cutting's side) and a cell over a tunnel's cover down into the bore,
    // though the heights at the corners keep clear. Such cells hold their corners to the formation:
    // covers first, then the line, which must stay clear where the two meet.
    const float bed = std::isfinite(l.bedWidth) ? std::clamp(l.bedWidth, 0.0f, 50.0f) : 2.6f;
    const float depth = std::isfinite(l.bedDepth) ? l.bedDepth : 0.3f;
    // Half the cell's diagonal is added because the distance is measured from its centre: a 5 by 5
    // cell is examined up to 2.6 + 3.54 = 6.14 from the line.
    const float reach = bed + 0.5f * std::sqrt(sx * sx + sz * sz);
    for (int pass : {TerrainLine::kCover, TerrainLine::kLine}) {
        for (int j = 0; j < nz; ++j) {
            for (int i = 0; i < nx; ++i) {
                float lineY = 0.0f;
                int kind = TerrainLine::kLine;
                float cx = origin.x + (float(i) + 0.5f) * sx, cz = origin.y + (float(j) + 0.5f) * sz;
                if (l.NearestLine(cx, cz, reach, lineY, &kind) >= reach || kind != pass) continue;
                const float formation = lineY - depth;
                for (int dj = 0; dj <= 1; ++dj) {
                    for (int di = 0; di <= 1; ++di) {
                        float& v = h[size_t(j + dj + 1) * size_t(gw) + size_t(i + di + 1)];
                        // Corners are shared by up to four cells. Taking the minimum or maximum
                        // makes the result independent of the order in which cells are visited
                        // within a pass.
                        v = pass == TerrainLine::kLine ? std::min(v, formation) : std::max(v, formation);
                    }
                }
            }
        }
    }
}

bool TerrainChunk::Cells(Grid& g) const {
    // Written as negated comparisons so that NaN fails too.
    if (!(size.x > 0.0f) || !(size.y > 0.0f) || !(cellSize > 0.0f) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y))
        return false;
    // Rounding up and then dividing the size again makes the cells fill the rectangle exactly, so
    // abutting chunks leave no gap: 102 at cellSize 5 gives 21 cells of 4.86. Above 512 cells the
    // cells grow instead.
    g.nx = std::clamp(int(std::ceil(size.x / cellSize)), 1, 512);
    g.nz = std::clamp(int(std::ceil(size.y / cellSize)), 1, 512);
    g.sx = size.x / float(g.nx);
    g.sz = size.y / float(g.nz);
    return true;
}

std::shared_ptr<Mesh> TerrainChunk::Allocate(const Grid& g, std::vector<float>& heights) const {
    const int nx = g.nx, nz = g.nz;
    // heights with a border of one cell, for the normals
    heights.assign(size_t(nx + 3) * size_t(nz + 3), 0.0f);
    auto m = std::make_shared<Mesh>();
    m->name = "Terrain";
    // Heights are answered by the line, not read from the mesh: the renderer may drop the arrays.
    m->keepData = false;
    size_t nv = size_t(nx + 1) * size_t(nz + 1);
    m->vertices.resize(nv);
    m->normals.resize(nv);
    m->colors.resize(nv);
    m->indices.reserve(size_t(nx) * size_t(nz) * 6);
    auto at = [&](int i, int j) { return std::uint32_t(j * (nx + 1) + i); };
    for (int j = 0; j < nz; ++j) {
        for (int i = 0; i < nx; ++i) {
            // clockwise seen from above (+Y), the engine's front faces
            std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    }
    return m;
}

void TerrainChunk::Fill(const TerrainLine& l, const Grid& g, Mesh& m, std::vector<float>& h) const {
    const int nx = g.nx, nz = g.nz;
    const float sx = g.sx, sz = g.sz;
    const int gw = nx + 3, gh = nz + 3;
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i)
            h[size_t(j) * size_t(gw) + size_t(i)] =
                l.Height(origin.x + float(i - 1) * sx, origin.y + float(j - 1) * sz);
    // Accepts -1 to nx + 1 and -1 to nz + 1; the added 1 skips the border.
    auto H = [&](int i, int j) { return h[size_t(j + 1) * size_t(gw) + size_t(i + 1)]; };
    // Must come before the loop below, which derives positions, normals and colours from the held
    // heights.
    HoldCorners(l, h, gw, nx, nz, sx, sz);
    size_t v = 0;
    for (int j = 0; j <= nz; ++j) {
        for (int i = 0; i <= nx; ++i, ++v) {
            float x = origin.x + float(i) * sx, z = origin.y + float(j) * sz;
            float y = H(i, j);
            // Central differences give the upward normal (-dh/dx, 1, -dh/dz): ground rising 1 per
            // unit along x gives (-1, 1, 0) before normalising. The border lets edge vertices use
            // the same formula.
            Vec3 n = math::SafeNormalize(
                Vec3((H(i - 1, j) - H(i + 1, j)) / (2.0f * sx), 1.0f, (H(i, j - 1) - H(i, j + 1)) / (2.0f * sz)));
            m.vertices[v] = Vec3(x, y, z);
            m.normals[v] = n;
            m.colors[v] = l.ColorAt(x, z, y, n);
        }
    }
}

// Builds this chunk alone on the calling thread and leaves prebuilt_ and built_ untouched.
std::shared_ptr<Mesh> TerrainChunk::Build() const {
    const TerrainLine* l = line.Get();
    Grid g;
    if (!l || !Cells(g)) return nullptr;
    std::vector<float> heights;
    std::shared_ptr<Mesh> m = Allocate(g, heights);
    Fill(*l, g, *m, heights);
    m->MarkChanged();
    return m;
}

namespace render_detail {

std::shared_ptr<Mesh> MakeCone(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "cone";
    // The side normal leans up by this angle. Radius 3 and height 4 give 0.8 outward and 0.6 up,
    // at right angles to the slanting edge.
    float slant = std::atan2(radius, height);
    for (int i = 0; i < segments; ++i) {
        float a0 = float(i) / float(segments) * 2.0f * math::kPi,
              a1 = float(i + 1) / float(segments) * 2.0f * math::kPi;
        float am = (a0 + a1) * 0.5f;
        Vec3 p0(std::sin(a0) * radius, 0.0f, std::cos(a0) * radius),
            p1(std::sin(a1) * radius, 0.0f, std::cos(a1) * radius);
        Vec3 tip(0.0f, height, 0.0f);
        auto side = [&](float a) {
            return math::SafeNormalize(
                Vec3(std::sin(a) * std::cos(slant), std::sin(slant), std::cos(a) * std::cos(slant)));
        };
        auto base = std::uint32_t(m->vertices.size());
        // Six vertices of its own per segment, three for the side and three for the base, because
        // the two need different normals at the rim. The base lists p1 before p0 so that it faces
        // down.
        m->vertices.insert(m->vertices.end(), {p0, p1, tip, p1, p0, Vec3(0.0f)});
        m->normals.insert(m->normals.end(),
                          {side(a0), side(a1), side(am), Vec3(0, -1, 0), Vec3(0, -1, 0), Vec3(0, -1, 0)});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base + 3, base + 4, base + 5});
    }
    m->MarkChanged();
    return m;
}

}  // namespace render_detail
}  // namespace engine
