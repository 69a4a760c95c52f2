// What elements look like: image quads and fills, text from a glyph atlas of DejaVu Sans, and the
// little icon shapes we draw ourselves.
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <unordered_map>

#include "font_check.h"
#include "ui_layout.h"

namespace engine {

// ---------------------------------------------------------------- sprites

namespace {

// Turns interface elements into textured triangles and keeps the pixels behind them. Sprites sit
// by name in one shared map and get a texture when one is first asked for. Images and text append
// loose triangles, in local space with y up, to a list the caller owns. Text goes through one
// shared font that loads on first use: the string is decoded to code points, split into measured
// lines, and each glyph's box is read from the atlas. Measuring and drawing each work out the line
// height, so a change to that formula has to be made in both.
struct SpriteEntry {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    TextureId texture = 0;
};

// The shape functions below are written for this 64-pixel grid (centre 32, radius 31), so another
// size needs new numbers there too.
constexpr int kIcon = 64;

// Coverage of a shape given as a signed distance (negative inside), anti-aliased over one pixel.
std::uint8_t Coverage(float sd) { return static_cast<std::uint8_t>(std::clamp(0.5f - sd, 0.0f, 1.0f) * 255.0f + 0.5f); }

std::vector<std::uint8_t> Shape(float (*sd)(float x, float y)) {
    std::vector<std::uint8_t> px(kIcon * kIcon * 4);
    for (int y = 0; y < kIcon; ++y)
        for (int x = 0; x < kIcon; ++x) {
            std::uint8_t* p = &px[(y * kIcon + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = Coverage(sd(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        }
    return px;
}

float SdCircle(float x, float y) { return std::hypot(x - 32.0f, y - 32.0f) - 31.0f; }
float SdRing(float x, float y) { return std::abs(std::hypot(x - 32.0f, y - 32.0f) - 26.0f) - 5.0f; }
float SdRounded(float x, float y) {
    // Distances from an inner box of half-size 17, grown by the corner radius 14. At (63, 32) qx
    // is 14 and qy is -17, so outside is 14 and the result 0: exactly on the edge.
    float qx = std::abs(x - 32.0f) - (31.0f - 14.0f), qy = std::abs(y - 32.0f) - (31.0f - 14.0f);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - 14.0f;
}
// Half-planes of a convex polygon given counter-clockwise (rows count upward).
float SdConvex(float x, float y, const Vec2* pts, int n) {
    // The largest half-plane distance wins, so a point is inside only when it is behind every
    // edge. Clockwise points would turn the normals inward and leave the inside empty.
    float d = -1e9f;
    for (int i = 0; i < n; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % n];
        Vec2 e = glm::normalize(b - a);
        Vec2 nrm(e.y, -e.x);  // outward for counter-clockwise order
        d = std::max(d, glm::dot(Vec2(x, y) - a, nrm));
    }
    return d;
}
float SdTriangle(float x, float y) {
    static const Vec2 t[3] = {{4, 6}, {60, 6}, {32, 58}};
    return SdConvex(x, y, t, 3);
}
float SdArrow(float x, float y) {
    // Points right: a shaft and a head.
    static const Vec2 shaft[4] = {{4, 24}, {36, 24}, {36, 40}, {4, 40}};
    static const Vec2 head[3] = {{32, 6}, {60, 32}, {32, 58}};
    // The smaller distance joins two shapes; the arrow is not convex, so one polygon could not
    // describe it. The shaft runs to x 36, past the head's base at 32, so no seam shows.
    return std::min(SdConvex(x, y, shaft, 4), SdConvex(x, y, head, 3));
}

std::map<std::string, SpriteEntry>& Sprites() {
    static std::map<std::string, SpriteEntry> s;
    if (s.empty()) {
        s["white"] = SpriteEntry{4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 255), 0};
        s["circle"] = SpriteEntry{kIcon, kIcon, Shape(SdCircle), 0};
        s["ring"] = SpriteEntry{kIcon, kIcon, Shape(SdRing), 0};
        s["rounded"] = SpriteEntry{kIcon, kIcon, Shape(SdRounded), 0};
        s["triangle"] = SpriteEntry{kIcon, kIcon, Shape(SdTriangle), 0};
        s["arrow"] = SpriteEntry{kIcon, kIcon, Shape(SdArrow), 0};
    }
    return s;
}

}  // namespace

namespace SpriteLibrary {
void Register(const std::string& name, int width, int height, std::vector<std::uint8_t> rgba) {
    if (width < 1 || height < 1 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4u) {
        Log::Error("SpriteLibrary: \"" + name + "\" needs " + std::to_string(width) + "x" + std::to_string(height) +
                   " RGBA pixels");
        return;
    }
    SpriteEntry& e = Sprites()[name];
    // Replacing a sprite frees its old texture first, as the assignment below drops the id. Ids
    // handed out earlier are dead from here; the next Texture call uploads the new pixels.
    if (e.texture) UiDraw::DestroyTexture(e.texture);
    e = SpriteEntry{width, height, std::move(rgba), 0};
}
bool Has(const std::string& name) { return Sprites().count(name) > 0; }
// Gives 0 both for an unknown name and for "white", so only Has tells them apart.
TextureId Texture(const std::string& name) {
    auto it = Sprites().find(name);
    if (it == Sprites().end()) return 0;
    SpriteEntry& e = it->second;
    if (name == "white") return 0;
    if (!e.texture) e.texture = UiDraw::CreateTexture(e.w, e.h, 4, e.rgba.data());
    return e.texture;
}
}  // namespace SpriteLibrary

// ---------------------------------------------------------------- image geometry

namespace UiGeometry {

namespace {
void Quad(Vec2 a, Vec2 b, Vec2 uva, Vec2 uvb, std::vector<UiLocalVertex>& out) {
    UiLocalVertex v00{a, uva}, v10{{b.x, a.y}, {uvb.x, uva.y}}, v11{b, uvb}, v01{{a.x, b.y}, {uva.x, uvb.y}};
    out.insert(out.end(), {v00, v01, v11, v00, v11, v10});
}
// The point where a ray from the centre at `deg` meets the edge of the square [-1, 1]^2.
Vec2 OnSquare(float deg) {
    float a = deg * math::kDeg2Rad;
    Vec2 d(std::cos(a), std::sin(a));
    // Dividing by the larger part pushes the unit vector out to the square: 45 degrees, (0.71,
    // 0.71), becomes (1, 1). That part is at least 0.7, so it cannot be zero.
    return d / std::max(std::abs(d.x), std::abs(d.y));
}
}  // namespace

void ImageTriangles(const Image& image, const Rect& r, std::vector<UiLocalVertex>& out) {
    // A NaN would pass through clamp, as its comparisons are all false; it and infinity count as
    // empty.
    const float amount = std::isfinite(image.fillAmount) ? std::clamp(image.fillAmount, 0.0f, 1.0f) : 0.0f;
    const Vec2 lo = r.min(), hi = r.max();
    switch (image.fillMethod) {
        case FillMethod::None: Quad(lo, hi, {0, 0}, {1, 1}, out); return;
        case FillMethod::Horizontal:
        case FillMethod::Vertical: {
            if (amount <= 0.0f) return;
            int axis = image.fillMethod == FillMethod::Horizontal ? 0 : 1;
            Vec2 a = lo, b = hi, ua(0.0f), ub(1.0f);
            float len = hi[axis] - lo[axis];
            // Origin 1 fills from the right or top, other values from the left or bottom. The UVs
            // are cut with the quad, so the picture is uncovered and not squeezed: 0 to 200 at
            // amount 0.25 from the right gives x 150 to 200 and u 0.75 to 1.
            if (image.fillOrigin == 1) {
                a[axis] = hi[axis] - len * amount;
                ua[axis] = 1.0f - amount;
            } else {
                b[axis] = lo[axis] + len * amount;
                ub[axis] = amount;
            }
            Quad(a, b, ua, ub, out);
            return;
        }
        case FillMethod::Radial360: {
            if (amount <= 0.0f) return;
            if (amount >= 1.0f) {
                Quad(lo, hi, {0, 0}, {1, 1}, out);
                return;
            }
            static const float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
            float start = kStart[std::clamp(image.fillOrigin, 0, 3)];
            float sweep = amount * 360.0f * (image.fillClockwise ? -1.0f : 1.0f);
            // The square's corners on the way: between them the edge is straight, so a fan is exact.
            std::vector<float> angles{start};
            float step = sweep < 0 ? -90.0f : 90.0f;
            // Corners lie at 45 + 90k degrees; this is the first one in the direction of the
            // sweep. Half a turn clockwise from the top starts at 90 with first 45, and the list
            // becomes 90, 45, -45, -90: three triangles.
            float first = sweep < 0 ? std::floor((start - 45.0f) / 90.0f) * 90.0f + 45.0f
                                    : std::ceil((start - 45.0f) / 90.0f) * 90.0f + 45.0f;
            if (first == start) first += step;
            for (float c = first; sweep < 0 ? c > start + sweep : c < start + sweep; c += step) angles.push_back(c);
            angles.push_back(start + sweep);
            Vec2 centre = r.center(), half = r.size() * 0.5f;
            auto vert = [&](Vec2 sq) { return UiLocalVertex{centre + sq * half, (sq + 1.0f) * 0.5f}; };
            UiLocalVertex c{centre, {0.5f, 0.5f}};
            for (size_t i = 0; i + 1 < angles.size(); ++i) {
                out.push_back(c);
                out.push_back(vert(OnSquare(angles[i])));
                out.push_back(vert(OnSquare(angles[i + 1])));
            }
            return;
        }
    }
}

bool Covers(const std::vector<UiLocalVertex>& tris, Vec2 p) {
    auto cross = [](Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        Vec2 a = tris[i].pos, b = tris[i + 1].pos, c = tris[i + 2].pos;
        float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        // Outside means being on different sides of two edges. Either winding is accepted, as a
        // counter-clockwise fill winds the other way from a quad, and a zero counts for neither
        // side, so a point on an edge is covered.
        if (!(neg && pos)) return true;
    }
    return false;
}

}  // namespace UiGeometry

// ---------------------------------------------------------------- font

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kBakePx = 48.0f;
constexpr int kAtlas = 1024;
// Both ends included, 224 glyphs. The font check, the packing and Glyph all rely on this one
// range; a wider one must still fit the atlas.
constexpr int kFirst = 32, kLast = 255;  // printable ASCII and Latin-1

// Ready only once ok is set, which is the last step of Load, so each early return leaves it false
// and callers must test it before using chars.
struct Font {
    bool tried = false;
    bool ok = false;
    std::vector<stbtt_packedchar> chars;
    std::vector<std::uint8_t> atlas;             // until the texture holds it
    float ascent = 0, descent = 0, lineGap = 0;  // at kBakePx
    TextureId texture = 0;

    void Load() {
        if (tried) return;
        // Set before the work, so a font that fails is reported once and not again for each text
        // drawn.
        tried = true;
        const char* env = std::getenv("KORVANE_FONT");
        std::string path = env && *env ? env : kFontPath;
        std::ifstream f(path, std::ios::binary);
        if (!f) {
            Log::Error("Text: cannot open the font " + path + " (install fonts-dejavu-core); labels stay empty");
            return;
        }
        // The file is only read while packing; the glyphs' boxes and the atlas are all that stay. One
        // read, not byte by byte (1.5 ms of the first frame otherwise).
        std::vector<unsigned char> ttf;
        f.seekg(0, std::ios::end);
        const std::streamoff size = f.tellg();
        f.seekg(0, std::ios::beg);
        // tellg gives -1 on failure, which must not reach the cast. An empty or half-read file
        // leaves ttf empty and is refused by the check below.
        if (size > 0) {
            ttf.resize(size_t(size));
            if (!f.read(reinterpret_cast<char*>(ttf.data()), size)) ttf.clear();
        }
        // stb_truetype trusts every offset in the file: a damaged or truncated font is refused first,
        // and the labels stay empty as for a missing one.
        if (std::string why = CheckTrueTypeFont(ttf.data(), ttf.size(), kFirst, kLast); !why.empty()) {
            Log::Error("Text: the font " + path + " cannot be used (" + why + "); labels stay empty");
            return;
        }
        stbtt_fontinfo info;
        if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
            Log::Error("Text: " + path + " is not a TrueType font; labels stay empty");
            return;
        }
        atlas.assign(kAtlas * kAtlas, 0);
        chars.resize(kLast - kFirst + 1);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, atlas.data(), kAtlas, kAtlas, 0, 1, nullptr)) return;
        stbtt_PackSetOversampling(&pc, 1, 1);
        int packed = stbtt_PackFontRange(&pc, ttf.data(), 0, kBakePx, kFirst, kLast - kFirst + 1, chars.data());
        stbtt_PackEnd(&pc);
        if (!packed) {
            Log::Error("Text: the glyph atlas is too small for " + path);
            return;
        }
        int a, d, g;
        stbtt_GetFontVMetrics(&info, &a, &d, &g);
        // The same height rule as the packing: ascent minus descent comes to 48, with descent
        // negative below the baseline.
        float s = stbtt_ScaleForPixelHeight(&info, kBakePx);
        ascent = a * s;
        descent = d * s;
        lineGap = g * s;
        ok = true;
    }
    // Made when text is first drawn, so measuring alone needs no texture. The atlas is given up
    // only after a texture exists: if creation gives 0, the next call can try again.
    TextureId Texture() {
        if (ok && !texture) {
            texture = UiDraw::CreateTexture(kAtlas, kAtlas, 1, atlas.data());
            // The texture store keeps its own copy.
            if (texture) std::vector<std::uint8_t>().swap(atlas);
        }
        return texture;
    }
    const stbtt_packedchar* Glyph(std::uint32_t cp) const {
        // Whatever has no baked glyph, a tab included, shows as a question mark; this keeps the
        // index in range.
        if (cp < kFirst || cp > kLast) cp = '?';
        return &chars[cp - kFirst];
    }
};

Font& TheFont() {
    static Font f;
    f.Load();
    return f;
}

// UTF-8 to code points; a broken sequence reads as '?'.
void Decode(const std::string& s, std::vector<std::uint32_t>& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
            out.push_back(n == 0 ? c : '?');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload. For C3 A9, n is 1 and the mask 0x1F: 3 shifted
        // by 6 plus 0x29 gives 0xE9.
        std::uint32_t cp = n == 0 ? c : (c & (0x3F >> n));
        bool bad = false;
        for (int k = 1; k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (bad) {
            // Only the lead byte is skipped, so what follows is read afresh: C3 41 gives '?' and
            // then 'A'.
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
}

struct Line {
    std::vector<std::uint32_t> cps;
    float width = 0;
};

// The lines of a text, in buffers kept from call to call: every label is split again each drawn
// frame, and the interface draws on one thread.
struct Lines {
    std::vector<Line> line;  // the first `count` are this text's
    size_t count = 0;
};

// The result lives in a buffer of this thread and holds until the next call, so use it before
// splitting another text. There is at least one line, which keeps count - 1 from wrapping; a
// trailing newline adds an empty one. Lines break only at newlines, not at a width.
const Lines& SplitLines(const Font& f, const std::string& text, float scale) {
    thread_local Lines lines;
    thread_local std::vector<std::uint32_t> cps;
    Decode(text, cps);
    auto next = [&] {
        // Growing can move the lines and invalidate the last pointer; cur is replaced by the
        // result of each call, so the old one is not used after that.
        if (lines.count == lines.line.size()) lines.line.emplace_back();
        Line& l = lines.line[lines.count++];
        l.cps.clear();
        l.width = 0.0f;
        return &l;
    };
    lines.count = 0;
    Line* cur = next();
    for (std::uint32_t cp : cps) {
        if (cp == '\n') {
            cur = next();
            continue;
        }
        if (cp == '\r') continue;
        cur->cps.push_back(cp);
        cur->width += f.Glyph(cp)->xadvance * scale;
    }
    return lines;
}

}  // namespace

Vec2 Text::preferredSize() const {
    Font& f = TheFont();
    if (!f.ok || text.empty()) return Vec2(0.0f);
    float scale = fontSize / kBakePx;
    const Lines& lines = SplitLines(f, text, scale);
    float w = 0;
    for (size_t i = 0; i < lines.count; ++i) w = std::max(w, lines.line[i].width);
    float lineH = (f.ascent - f.descent + f.lineGap) * scale * lineSpacing;
    // The first line counts from ascent to descent and only further lines add the gap and spacing:
    // one line at size 24 is 24 high.
    return Vec2(w, lineH * static_cast<float>(lines.count - 1) + (f.ascent - f.descent) * scale);
}

void UiGeometry::TextTriangles(const Text& t, const Rect& r, std::vector<UiLocalVertex>& out, TextureId& texture) {
    Font& f = TheFont();
    texture = 0;
    if (!f.ok || t.text.empty() || !(t.fontSize > 0.0f)) return;
    texture = f.Texture();
    const float scale = t.fontSize / kBakePx;
    const Lines& lines = SplitLines(f, t.text, scale);
    const float lineH = (f.ascent - f.descent + f.lineGap) * scale * t.lineSpacing;
    const float blockH = lineH * static_cast<float>(lines.count - 1) + (f.ascent - f.descent) * scale;
    const int a = static_cast<int>(t.alignment);
    // Alignment values run row by row from the top left, three to a row: 5 is column 2, row 1, the
    // middle right. Reordering the enum breaks this.
    const int col = a % 3, row = a / 3;
    // The top of the first line. With a rect from 0 to 100 and a block 24 high it is 100, 62 or
    // 24; a taller block sticks out of the rect.
    float top = row == 0 ? r.y + r.height : row == 1 ? r.y + r.height * 0.5f + blockH * 0.5f : r.y + blockH;
    for (size_t li = 0; li < lines.count; ++li) {
        const Line& line = lines.line[li];
        float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - line.width) * 0.5f : r.x + r.width - line.width;
        float baseline = top - f.ascent * scale - lineH * static_cast<float>(li);
        for (std::uint32_t cp : line.cps) {
            const stbtt_packedchar* g = f.Glyph(cp);
            if (g->x1 > g->x0) {
                Vec2 lo(x + g->xoff * scale, baseline - g->yoff2 * scale);
                Vec2 hi(x + g->xoff2 * scale, baseline - g->yoff * scale);
                // Atlas rows run top-down: v grows downward in the bitmap.
                Vec2 uvLo(g->x0 / float(kAtlas), g->y1 / float(kAtlas));
                Vec2 uvHi(g->x1 / float(kAtlas), g->y0 / float(kAtlas));
                UiLocalVertex v00{lo, uvLo}, v11{hi, uvHi};
                UiLocalVertex v10{{hi.x, lo.y}, {uvHi.x, uvLo.y}}, v01{{lo.x, hi.y}, {uvLo.x, uvHi.y}};
                out.insert(out.end(), {v00, v01, v11, v00, v11, v10});
            }
            x += g->xadvance * scale;
        }
    }
}

}  // namespace engine
