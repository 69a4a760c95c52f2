// The renderer's common part, the null renderer, the interface lists and texture store, and the
// screenshot queue and PNG writer.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "render_detail.h"

namespace engine {

namespace render_detail {

// Built on the first call, so textures and lists can be used before a renderer exists.
UiState& Ui() {
    static UiState s;
    return s;
}

std::vector<ScreenshotRequest>& ScreenshotQueue() {
    static std::vector<ScreenshotRequest> q;
    return q;
}

// Keeps whole triangles only: of 7 vertices the first 6 go in, and fewer than 3 add nothing.
void UiList::Add(const UiVertex* v, size_t count, TextureId tex) {
    count -= count % 3;
    if (!v || count == 0) return;
    // Only the last batch can grow, and only while it ends where the vertices end, so submission
    // order survives. Two runs of texture 3 in a row make one batch; with texture 5 between them
    // they make three.
    if (!batches.empty() && batches.back().tex == tex &&
        batches.back().first + batches.back().count == vertices.size()) {
        batches.back().count += count;
    } else {
        // Must come before the insert below: the size now is still the index of the first new
        // vertex.
        batches.push_back({tex, vertices.size(), count});
    }
    vertices.insert(vertices.end(), v, v + count);
}

}  // namespace render_detail

using namespace render_detail;

// ---------------------------------------------------------------- UiDraw

namespace UiDraw {
namespace {
constexpr int kMaxTextureSide = 8192;

// The side limit also bounds the copy the callers make: at most 8192 x 8192 x 4 bytes.
bool CheckTexture(const char* what, int w, int h, int channels, const std::uint8_t* pixels) {
    if (w < 1 || h < 1 || w > kMaxTextureSide || h > kMaxTextureSide || (channels != 1 && channels != 4) || !pixels) {
        Log::Error(std::string("UiDraw.") + what + ": refused a texture of " + std::to_string(w) + "x" +
                   std::to_string(h) + " with " + std::to_string(channels) + " channels" +
                   (pixels ? "" : " and no pixels"));
        return false;
    }
    return true;
}
}  // namespace

// Ids count up from 1 and are not reused after DestroyTexture, so 0 stays free for a refusal or
// plain white. A refused texture uses up no id.
TextureId CreateTexture(int w, int h, int channels, const std::uint8_t* pixels) {
    if (!CheckTexture("CreateTexture", w, h, channels, pixels)) return 0;
    UiState& s = Ui();
    TextureId id = s.nextId++;
    CpuTexture& t = s.textures[id];
    t.w = w;
    t.h = h;
    t.channels = channels;
    t.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * size_t(channels));
    return id;
}

// Size and channel count may change along with the pixels. A refused update leaves the old picture
// and its version in place.
void UpdateTexture(TextureId id, int w, int h, int channels, const std::uint8_t* pixels) {
    UiState& s = Ui();
    auto it = s.textures.find(id);
    if (it == s.textures.end()) {
        Log::Error("UiDraw.UpdateTexture: no texture " + std::to_string(id));
        return;
    }
    if (!CheckTexture("UpdateTexture", w, h, channels, pixels)) return;
    CpuTexture& t = it->second;
    t.w = w;
    t.h = h;
    t.channels = channels;
    t.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * size_t(channels));
    // A new texture has version 1, so its first update makes 2; comparing versions shows that a
    // copy made earlier is stale.
    ++t.version;
}

// An unknown id does nothing. Batches already submitted hold just the id and stay in the lists.
void DestroyTexture(TextureId id) { Ui().textures.erase(id); }

void SubmitScreen(const UiVertex* v, size_t count, TextureId tex) {
    UiState& s = Ui();
    if (s.accepting) s.screen.Add(v, count, tex);
}

void SubmitWorld(const UiVertex* v, size_t count, TextureId tex) {
    UiState& s = Ui();
    if (s.accepting) s.world.Add(v, count, tex);
}

}  // namespace UiDraw

// ---------------------------------------------------------------- screenshots

namespace Screenshot {

void Request(const std::string& path, float atSeconds) {
    auto& q = ScreenshotQueue();
    // NaN would break the ordering the sort needs, so a time that is not finite becomes 0, as a
    // negative one does: due at once.
    q.push_back({path, std::isfinite(atSeconds) ? std::max(0.0f, atSeconds) : 0.0f});
    // Keeps the earliest request in front, which is all ScreenshotDue looks at; equal times stay
    // in the order they were asked for.
    std::stable_sort(q.begin(), q.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
}

int pendingCount() { return static_cast<int>(ScreenshotQueue().size()); }
void ClearRequests() { ScreenshotQueue().clear(); }

// `rgba` must hold width x height x 4 bytes.
bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgba) {
    if (width < 1 || height < 1 || !rgba) {
        Log::Error("Screenshot " + path + ": nothing to write");
        return false;
    }
    // Opaque RGB: the frame's alpha is whatever blending left there.
    std::vector<std::uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    // The rows come bottom first and a PNG starts at the top. The flag is global to stb, so it is
    // reset right after the write.
    stbi_flip_vertically_on_write(1);
    int ok = stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3);
    stbi_flip_vertically_on_write(0);
    if (!ok) {
        Log::Error("Screenshot " + path + ": could not write the file");
        return false;
    }
    return true;
}

}  // namespace Screenshot

// ---------------------------------------------------------------- renderer base

namespace {
Renderer* g_current = nullptr;
std::vector<Renderer*> g_all;
}  // namespace

Renderer::Renderer(Engine& engine) : engine_(engine) {
    g_all.push_back(this);
    g_current = this;
    engine_.AddSystem(this);
}

// Renderers may go in any order: with A, B and C made in turn, destroying B leaves C current, and
// destroying C then brings back A.
Renderer::~Renderer() {
    engine_.RemoveSystem(this);
    std::erase(g_all, this);
    g_current = g_all.empty() ? nullptr : g_all.back();
}

Renderer* Renderer::Current() { return g_current; }

bool Renderer::ScreenshotDue() const {
    const auto& q = ScreenshotQueue();
    return !q.empty() && q.front().at <= engine_.unscaledTime() + 1e-6f;
}

// Reads the frame once and writes it for every request due, so several due together get the same
// picture.
void Renderer::ServeScreenshots(bool canRead) {
    if (!ScreenshotDue()) return;
    auto& q = ScreenshotQueue();
    float now = engine_.unscaledTime();
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0;
    bool have = canRead && ReadPixels(pixels, w, h);
    while (!q.empty() && q.front().at <= now + 1e-6f) {
        ScreenshotRequest r = q.front();
        // Taken off the queue before the write, so a request that fails is dropped, not tried
        // again next frame.
        q.erase(q.begin());
        if (!have) {
            Log::Warning("Screenshot " + r.path + " not written: nothing is drawn in a headless run");
            continue;
        }
        if (Screenshot::WritePng(r.path, w, h, pixels.data())) Log::Info("Screenshot written: " + r.path);
    }
}

// ---------------------------------------------------------------- null renderer

namespace {
class NullRenderer final : public Renderer {
public:
    // Cameras take their pixel size and aspect from Screen, which has no window to set it here.
    NullRenderer(const RenderOptions& o, Engine& e) : Renderer(e) { Screen::SetSize(o.width, o.height); }
    bool isNull() const override { return true; }
    bool hasWindow() const override { return false; }
    std::string description() const override { return "null renderer (headless)"; }
    int samples() const override { return 0; }
    AntiAliasing antiAliasing() const override { return AntiAliasing::Off; }
    bool SetAntiAliasing(AntiAliasing) override { return true; }
    float renderScale() const override { return 1.0f; }
    // Checks the range but stores nothing: renderScale() stays 1. NaN fails each comparison and is
    // refused.
    bool SetRenderScale(float scale) override {
        return scale == kRenderScaleAuto || (scale >= kMinRenderScale && scale <= 1.0f);
    }
    ShadowQuality shadowQuality() const override { return ShadowQuality::Off; }
    bool SetShadowQuality(ShadowQuality) override { return true; }
    void Finish() override {}
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }
    void Render() override {
        stats_ = {};
        // Still called each frame so that due requests leave the queue, each with a warning.
        ServeScreenshots(false);
    }
};
}  // namespace

std::unique_ptr<Renderer> Renderer::CreateNull(const RenderOptions& options, Engine& engine) {
    return std::make_unique<NullRenderer>(options, engine);
}

}  // namespace engine
