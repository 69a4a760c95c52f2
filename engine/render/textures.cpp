// The built-in textures, made at start-up: tileable noise, stones, paving and brickwork. They are
// light and close to grey, so the renderer's colour gives them their tint.
#include <algorithm>
#include <cmath>

#include "render_detail.h"

namespace engine::ProceduralTexture {

namespace {

// Computes square RGBA images pixel by pixel: Make finds the named shader in kTextures and calls
// it with the pixel's position, both as a fraction of the width and in whole pixels. The shaders
// build on hashed lattice values, smoothed by Noise, summed by Fbm or turned into cells by
// Voronoi. The lattice indices wrap at the period, which lets those patterns repeat without a
// seam. Nothing random is kept between calls, so the same name and size give the same picture.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
// Both ends are included: the low 16 bits 0 and 65535 give 0 and 1.
float Rand(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    return float(Hash(x, y, seed) & 0xffffu) / 65535.0f;
}

// Value noise on a lattice of `period` cells across the texture, so it wraps at the edges.
float Noise(float u, float v, int period, std::uint32_t seed) {
    float x = u * float(period), y = v * float(period);
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float tx = x - float(ix), ty = y - float(iy);
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    // The second modulo handles negative indices, since % keeps the sign in C++: with period 8, -1
    // becomes 7 and 8 becomes 0.
    auto at = [&](int a, int b) {
        return Rand(std::uint32_t(((a % period) + period) % period), std::uint32_t(((b % period) + period) % period),
                    seed);
    };
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float Fbm(float u, float v, int period, std::uint32_t seed) {
    float s = 0.0f, amp = 0.5f;
    // Doubling the period keeps it whole, so every octave wraps as the first does.
    for (int o = 0; o < 4; ++o) {
        s += Noise(u, v, period << o, seed + std::uint32_t(o)) * amp;
        amp *= 0.5f;
    }
    // The amplitudes 0.5 + 0.25 + 0.125 + 0.0625 add up to 0.9375; dividing by it restores the
    // range 0 to 1.
    return s / 0.9375f;
}

// Distance to the nearest and second nearest of `cells` x `cells` jittered points (wrapping), and
// the nearest point's cell hash.
void Voronoi(float u, float v, int cells, float& d1, float& d2, std::uint32_t& id) {
    float x = u * float(cells), y = v * float(cells);
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    d1 = d2 = 1e9f;
    id = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int cx = ix + i, cy = iy + j;
            // The wrapped cell picks the random offset, while the position below uses the
            // unwrapped cell. A point across the seam thus has the same jitter as its twin and
            // still lies at its true distance.
            auto wx = std::uint32_t(((cx % cells) + cells) % cells), wy = std::uint32_t(((cy % cells) + cells) % cells);
            float px = float(cx) + 0.15f + 0.7f * Rand(wx, wy, 11), py = float(cy) + 0.15f + 0.7f * Rand(wx, wy, 12);
            float d = std::hypot(px - x, py - y);
            // The old nearest moves down to second place before it is replaced; otherwise d2 would
            // be too large and the gaps between stones misplaced.
            if (d < d1) {
                d2 = d1;
                d1 = d;
                id = Hash(wx, wy, 13);
            } else if (d < d2) {
                d2 = d;
            }
        }
}

using Shader = Vec3 (*)(float u, float v, int size, int px, int py);

Vec3 Grass(float u, float v, int, int px, int py) {
    float n = Fbm(u, v, 8, 1);
    float blades = Rand(std::uint32_t(px), std::uint32_t(py / 3), 2);  // short upright streaks
    float l = 0.78f + 0.28f * n + 0.1f * (blades - 0.5f);
    return Vec3(l * 0.97f, l, l * 0.92f);
}

Vec3 Ballast(float u, float v, int, int, int) {
    float d1, d2;
    std::uint32_t id;
    Voronoi(u, v, 24, d1, d2, id);
    // d2 - d1 is 0 midway between two stones and reaches full brightness at a difference of one
    // sixth of a cell.
    float edge = std::clamp((d2 - d1) * 6.0f, 0.0f, 1.0f);  // dark gaps between the stones
    float tone = 0.7f + 0.35f * float(id & 0xffu) / 255.0f;
    float grain = 0.9f + 0.2f * Noise(u, v, 64, 3);
    float l = tone * grain * (0.35f + 0.65f * edge);
    // Uses the next byte of the hash, so a stone's warmth does not follow its tone.
    float warm = float((id >> 8) & 0xffu) / 255.0f * 0.08f;
    return Vec3(l * (1.0f + warm), l, l * (1.0f - warm));
}

Vec3 Platform(float u, float v, int size, int px, int py) {
    // Four slabs each way: at size 256 a slab is 64 pixels, with a joint of 2 pixels along two of
    // its sides.
    int slab = std::max(1, size / 4);
    int gx = px % slab, gy = py % slab;
    bool grout = gx < 2 || gy < 2;
    float tone = 0.86f + 0.1f * Rand(std::uint32_t(px / slab), std::uint32_t(py / slab), 4);
    float speck = 0.94f + 0.1f * Rand(std::uint32_t(px), std::uint32_t(py), 5) + 0.06f * Noise(u, v, 16, 6);
    float l = grout ? 0.55f : tone * speck;
    return Vec3(l, l, l * 0.97f);
}

Vec3 Brick(float u, float v, int size, int px, int py) {
    int bh = std::max(2, size / 16), bw = bh * 2;
    int row = py / bh;
    // Odd rows shift by half a brick. At size 256 a brick is 32 by 16, and pixel 250 of row 1
    // becomes 266, brick 8, which wraps to brick 0.
    int shifted = px + (row % 2) * (bw / 2);
    int gx = shifted % bw, gy = py % bh;
    bool mortar = gx < 2 || gy < 2;
    if (mortar) return Vec3(0.86f, 0.84f, 0.8f);
    // a brick cut by the right edge carries on at the left: the same brick, the same tone
    int across = std::max(1, size / bw);
    float tone = 0.75f + 0.25f * Rand(std::uint32_t((shifted / bw) % across), std::uint32_t(row), 7);
    float grain = 0.92f + 0.12f * Noise(u, v, 32, 8);
    float l = tone * grain;
    return Vec3(l * 0.95f, l * 0.62f, l * 0.5f);
}

Vec3 Water(float u, float v, int, int, int) {
    // Noise pushes u sideways to bend the pattern; u may pass 1, which the wrapping lattice
    // allows.
    float n = Fbm(u + 0.3f * Noise(u, v, 4, 9), v, 8, 10);
    float l = 0.8f + 0.3f * n;
    return Vec3(l * 0.95f, l, l * 1.05f);
}

struct Entry {
    const char* name;
    Shader shader;
};
constexpr Entry kTextures[] = {
    {"grass", Grass}, {"ballast", Ballast}, {"platform", Platform}, {"brick", Brick}, {"water", Water},
};

}  // namespace

const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Entry& e : kTextures) n.emplace_back(e.name);
        return n;
    }();
    return names;
}

bool Make(std::string_view name, int size, std::vector<std::uint8_t>& rgba) {
    rgba.clear();
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64 and
    // is refused. On refusal rgba is left empty.
    if (size < 8 || size > 1024 || (size & (size - 1)) != 0) return false;
    const Entry* found = nullptr;
    for (const Entry& e : kTextures)
        if (name == e.name) found = &e;
    if (!found) return false;
    rgba.resize(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Vec3 c = found->shader(float(x) / float(size), float(y) / float(size), size, x, y);
            std::uint8_t* p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            // Shaders may exceed 1, as bright grass does, and converting an out-of-range float to
            // a byte is undefined, hence the clamp first. Adding 0.5 rounds to nearest: 0.5 gives
            // 128.
            for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = 255;
        }
    return true;
}

}  // namespace engine::ProceduralTexture
