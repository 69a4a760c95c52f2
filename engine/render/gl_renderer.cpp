// The SDL2 window and OpenGL renderer. Every frame is drawn into our own (multisampled) target and
// resolved, so windowed, hidden and EGL-offscreen runs read back and screenshot the same way.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>
#include <unordered_set>

#include "gl_parts.h"
#include "gl_shaders.h"
#include "render_detail.h"

namespace engine {
namespace {

using namespace render_detail;

// Counts the live GlRenderer objects, since the interface lists are shared between them and may be
// shut down only by the last one.
int g_glRenderers = 0;

class GlRenderer final : public Renderer {
public:
    GlRenderer(Engine& e, SDL_Window* w, SDL_GLContext ctx, bool offscreen)
        : Renderer(e), window_(w), context_(ctx), offscreen_(offscreen) {
        ++g_glRenderers;
    }

    ~GlRenderer() override {
        SDL_GL_MakeCurrent(window_, context_);
        if (lastFrameFence_) glDeleteSync(lastFrameFence_);
        resources_.Free();
        world_.Free();
        FreeTargets();
        if (whiteTex_) glDeleteTextures(1, &whiteTex_);
        GLuint vaos[3] = {uiScreenVao_, uiWorldVao_, scaleUpVao_}, vbos[3] = {uiScreenVbo_, uiWorldVbo_, scaleUpVbo_};
        glDeleteVertexArrays(3, vaos);
        glDeleteBuffers(3, vbos);
        for (const MeshProgram& m : meshProgs_)
            if (m.prog) glDeleteProgram(m.prog);
        for (GLuint p : {uiProg_, scaleUpProg_})
            if (p) glDeleteProgram(p);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (--g_glRenderers == 0) {
            Ui().accepting = false;
            Ui().screen.Clear();
            Ui().world.Clear();
        }
    }

    bool Init(const RenderOptions& o, std::string& err) {
        es_ = !epoxy_is_desktop_gl();
        int ver = epoxy_gl_version();
        if (ver < (es_ ? 30 : 33)) {
            err = "OpenGL " + std::string(es_ ? "ES 3.0" : "3.3") + " is needed, the driver offers " +
                  std::to_string(ver / 10) + "." + std::to_string(ver % 10);
            return false;
        }
        uiProg_ = LinkUiProgram(es_, err);
        if (!uiProg_) {
            err = "the interface program did not build: " + err;
            return false;
        }
        // The program a lit, textured, fogged mesh is drawn with is linked now, so that a driver that
        // cannot build it fails the renderer at once; the others (fewer features, the sun's shadows)
        // when a frame first needs them: software GL draws no shadows by default, and each linked
        // program keeps the compiler's copy of it in the driver.
        if (!LinkMeshVariant(kMeshTextured | kMeshLit | kMeshFog, err)) {
            err = "the mesh program did not build: " + err;
            return false;
        }
        uUiMatrix_ = glGetUniformLocation(uiProg_, "uMatrix");
        glUseProgram(uiProg_);
        glUniform1i(glGetUniformLocation(uiProg_, "uTex"), 0);

        for (auto [vao, vbo] : {std::pair{&uiScreenVao_, &uiScreenVbo_}, std::pair{&uiWorldVao_, &uiWorldVbo_},
                                std::pair{&scaleUpVao_, &scaleUpVbo_}}) {
            glGenVertexArrays(1, vao);
            glGenBuffers(1, vbo);
            glBindVertexArray(*vao);
            glBindBuffer(GL_ARRAY_BUFFER, *vbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, pos));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, uv));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), (void*)offsetof(UiVertex, color));
        }
        // The whole frame in clip space, for drawing the smaller 3D picture scaled up.
        const UiVertex quad[6] = {{{-1, -1, 0}, {0, 0}, {1, 1, 1, 1}}, {{1, -1, 0}, {1, 0}, {1, 1, 1, 1}},
                                  {{1, 1, 0}, {1, 1}, {1, 1, 1, 1}},   {{-1, -1, 0}, {0, 0}, {1, 1, 1, 1}},
                                  {{1, 1, 0}, {1, 1}, {1, 1, 1, 1}},   {{-1, 1, 0}, {0, 1}, {1, 1, 1, 1}}};
        glBindVertexArray(scaleUpVao_);
        glBindBuffer(GL_ARRAY_BUFFER, scaleUpVbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glBindVertexArray(0);
        // The colour of meshes without vertex colours (their attribute array stays off).
        glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);

        std::uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTex_);
        glBindTexture(GL_TEXTURE_2D, whiteTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // Sampled as the interface's own textures are (linear, clamped; white all the same), so that
        // plain and textured interface triangles share one compiled shader on a software rasteriser.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        version_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        rendererName_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        software_ = DefaultAntiAliasing(rendererName_) == AntiAliasing::Fxaa;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
        if (!offscreen_) {
            // A window's back buffer of 8 bits a channel takes the last passes as our own target does (measured
            // on llvmpipe: a handful of the interface's text-edge pixels blend one step apart).
            int r = 0, g = 0, b = 0;
            SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
            SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
            SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
            windowTrueColor_ = r == 8 && g == 8 && b == 8;
        }
        if (!world_.Init(es_, software_, err)) return false;

        ChooseAntiAliasing(o.antiAliasing);
        if (!SetRenderScaleChoice(o.renderScale)) {
            err = "render scale " + RenderScaleName(o.renderScale) + " is outside 0.25..1";
            return false;
        }
        ChooseShadows(o.shadows);
        int w = o.width, h = o.height;
        if (!offscreen_) SDL_GL_GetDrawableSize(window_, &w, &h);
        if (!MakeTargets(std::max(1, w), std::max(1, h), err)) return false;
        Screen::SetSize(fbW_, fbH_);
        if (GLenum e = glGetError(); e != GL_NO_ERROR) {
            err = "OpenGL error " + std::to_string(e) + " while setting up";
            return false;
        }
        Ui().accepting = true;
        return true;
    }

    bool isNull() const override { return false; }
    bool hasWindow() const override { return !offscreen_; }
    int samples() const override { return samples_; }
    AntiAliasing antiAliasing() const override {
        if (fxaa_) return AntiAliasing::Fxaa;
        if (samples_ >= 4) return AntiAliasing::Msaa4;
        if (samples_ >= 2) return AntiAliasing::Msaa2;
        return AntiAliasing::Off;
    }
    bool SetAntiAliasing(AntiAliasing aa) override {
        SDL_GL_MakeCurrent(window_, context_);
        AntiAliasing before = antiAliasing();
        ChooseAntiAliasing(aa);
        std::string err;
        if (!MakeTargets(fbW_, fbH_, err)) {
            ChooseAntiAliasing(before);
            MakeTargets(fbW_, fbH_, err);
            Log::Error(std::string("Renderer: anti-aliasing ") + AntiAliasingName(aa) + " refused: " + err);
            return false;
        }
        AntiAliasing want = aa == AntiAliasing::Auto ? DefaultAntiAliasing(rendererName_) : aa;
        if (antiAliasing() != want) {
            Log::Warning(std::string("Renderer: anti-aliasing ") + AntiAliasingName(want) + " is not offered, using " +
                         AntiAliasingName(antiAliasing()));
            return false;
        }
        Log::Info(std::string("Renderer: anti-aliasing ") + AntiAliasingName(antiAliasing()));
        return true;
    }
    float renderScale() const override { return scale_; }
    bool SetRenderScale(float scale) override {
        SDL_GL_MakeCurrent(window_, context_);
        float before = scale_;
        if (!SetRenderScaleChoice(scale)) {
            Log::Error("Renderer: render scale " + RenderScaleName(scale) + " refused: not in 0.25..1");
            return false;
        }
        std::string err;
        if (!MakeTargets(fbW_, fbH_, err)) {
            SetRenderScaleChoice(before);
            MakeTargets(fbW_, fbH_, err);
            Log::Error("Renderer: render scale " + RenderScaleName(scale) + " refused: " + err);
            return false;
        }
        Log::Info("Renderer: 3D at " + RenderScaleName(scale_) + " of " + std::to_string(fbW_) + "x" +
                  std::to_string(fbH_) + " (" + std::to_string(sceneW_) + "x" + std::to_string(sceneH_) + ")");
        return true;
    }
    ShadowQuality shadowQuality() const override { return shadowQuality_; }
    bool SetShadowQuality(ShadowQuality q) override {
        SDL_GL_MakeCurrent(window_, context_);
        ChooseShadows(q);
        Log::Info(std::string("Renderer: shadows ") + ShadowQualityName(shadowQuality_));
        return true;
    }
    std::string description() const override {
        // GLES version strings start with "OpenGL ES" already.
        return (es_ ? std::string() : std::string("OpenGL ")) + version_ + " on " + rendererName_ + ", " +
               std::to_string(fbW_) + "x" + std::to_string(fbH_) +
               (fxaa_      ? std::string(", FXAA")
                : samples_ ? ", " + std::to_string(samples_) + "x multisampling"
                           : std::string(", no anti-aliasing")) +
               (scale_ < 1.0f ? ", 3D at " + std::to_string(sceneW_) + "x" + std::to_string(sceneH_) : std::string()) +
               ", shadows " + ShadowQualityName(shadowQuality_) + (offscreen_ ? ", offscreen" : "");
    }

    void Finish() override {
        SDL_GL_MakeCurrent(window_, context_);
        glFinish();
    }

    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& w, int& h) override {
        SDL_GL_MakeCurrent(window_, context_);
        if (lastFrameInWindowOnly_) {
            Log::Error(
                "Renderer: the last frame went straight to the window and cannot be read back; ask for a "
                "screenshot instead");
            return false;
        }
        rgba.resize(size_t(fbW_) * size_t(fbH_) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, fbW_, fbH_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        w = fbW_;
        h = fbH_;
        return glGetError() == GL_NO_ERROR;
    }

    void Render() override {
        stats_ = {};
        SDL_GL_MakeCurrent(window_, context_);
        if (!offscreen_) {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window_, &w, &h);
            if (w > 0 && h > 0 && (w != fbW_ || h != fbH_)) {
                std::string err;
                if (!MakeTargets(w, h, err))
                    Log::Error("Renderer: cannot resize to " + std::to_string(w) + "x" + std::to_string(h) + ": " +
                               err);
            }
        }
        Screen::SetSize(fbW_, fbH_);

        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glViewport(0, 0, sceneW_, sceneH_);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        UiState& ui = Ui();
        if (!ui.world.vertices.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, uiWorldVbo_);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui.world.vertices.size() * sizeof(UiVertex)),
                         ui.world.vertices.data(), GL_STREAM_DRAW);
        }
        Camera::AllCameras(cameras_);
        for (Camera* cam : cameras_) DrawCamera(*cam);
        // Nothing drawn into the 3D frame (a screen of interface only, such as the splash): it holds the
        // last solid clear, which the FXAA pass and the scale-up would copy unchanged.
        const bool sceneDrawn = stats_.drawCalls > 0;
        Vec4 sceneClear(0.0f, 0.0f, 0.0f, 1.0f);
        for (const Camera* cam : cameras_)
            if (cam->clearFlags == CameraClearFlags::SolidColor) sceneClear = Vec4(Vec3(cam->backgroundColor), 1.0f);

        Mat4 ortho = glm::ortho(0.0f, float(fbW_), 0.0f, float(fbH_), -1.0f, 1.0f);
        const bool scaled = sceneW_ != fbW_ || sceneH_ != fbH_;
        // In a window the last full-frame pass (the scale-up or FXAA) and the interface go straight into its back
        // buffer, which saves a copy of the whole frame; a frame a screenshot reads goes through the resolve
        // target as offscreen. Without either pass the frame is already a copy of the 3D target.
        const bool intoWindow = (fxaa_ || scaled) && WindowMatchesFrame() && !ScreenshotDue();
        const GLuint frameFbo = intoWindow ? 0 : resolveFbo_;
        lastFrameInWindowOnly_ = intoWindow;
        if (!sceneDrawn && (fxaa_ || scaled)) {
            // The same pixels without the FXAA pass or the scale-up, whose first use costs a software
            // rasteriser a long shader compile (about 40 % of the cold start): the splash's first frame
            // waited for it.
            glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
            glViewport(0, 0, fbW_, fbH_);
            glClearColor(sceneClear.r, sceneClear.g, sceneClear.b, sceneClear.a);
            glClear(GL_COLOR_BUFFER_BIT);
            DrawUi(ui.screen, uiScreenVao_, uiScreenVbo_, ortho, false);
        } else if (scaled) {
            // The smaller 3D picture: smoothed (or resolved) at its own size, then scaled up to the
            // frame; the interface goes on top at full size.
            GLuint picture = sceneColorTex_;
            if (fxaa_) {
                glBindFramebuffer(GL_FRAMEBUFFER, scaledFbo_);
                world_.DrawFxaa(sceneColorTex_, sceneW_, sceneH_);
                picture = scaledTex_;
            } else if (samples_ > 0) {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaledFbo_);
                glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, sceneW_, sceneH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                picture = scaledTex_;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
            glViewport(0, 0, fbW_, fbH_);
            DrawScaledUp(picture);
            DrawUi(ui.screen, uiScreenVao_, uiScreenVbo_, ortho, false);
        } else if (fxaa_) {
            // The pass smooths the 3D frame into the resolve target (or the window); the interface goes on
            // top, sharp.
            glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
            world_.DrawFxaa(sceneColorTex_, fbW_, fbH_);
            DrawUi(ui.screen, uiScreenVao_, uiScreenVbo_, ortho, false);
        } else {
            DrawUi(ui.screen, uiScreenVao_, uiScreenVbo_, ortho, false);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
            glBlitFramebuffer(0, 0, fbW_, fbH_, 0, 0, fbW_, fbH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }

        ServeScreenshots(true);

        if (!offscreen_) {
            if (!intoWindow) {
                int w = 0, h = 0;
                SDL_GL_GetDrawableSize(window_, &w, &h);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                glBlitFramebuffer(0, 0, fbW_, fbH_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            }
            SDL_GL_SwapWindow(window_);
        }
        ui.screen.Clear();
        ui.world.Clear();
        LimitFramesInFlight();
        if (++frame_ % 300 == 0) resources_.Sweep();
    }

private:
    // The mesh programs, one for each set of MeshFeature bits: a software rasteriser runs both sides
    // of a branch, so one program switching features by uniforms would make every pixel pay for all of them.
    struct MeshProgram {
        GLuint prog = 0;
        bool failed = false;
        GLint uModel = -1, uViewProj = -1, uNormalMat = -1, uColor = -1, uLightDir = -1, uLightColor = -1,
              uAmbient = -1, uCameraPos = -1, uFogColor = -1, uFog = -1, uTexScale = -1, uShadowMat = -1,
              uShadowTexel = -1, uPointPos = -1, uPointColor = -1, uPointRange = -1;
        std::uint64_t cameraSerial = 0;  // the camera whose uniforms it holds
        unsigned lightsSent = ~0u;       // which of the frame's lights it holds (a bit each)
    };

    // The shadowed mesh program, linked on first use; one that does not build is said once and the
    // frames draw on without sun shadows.
    bool ShadowedMeshReady() {
        return MeshVariantReady(kMeshTextured | kMeshLit | kMeshFog | kMeshSunShadows,
                                "the shadowed mesh program did not build, drawing without sun shadows: ");
    }

    // The mesh program with `features`, linked on first use; false when it does not build, said once
    // as `failure` followed by the driver's reason.
    bool MeshVariantReady(unsigned features, const char* failure) {
        MeshProgram& m = meshProgs_[features];
        if (m.prog) return true;
        if (m.failed) return false;
        std::string err;
        if (LinkMeshVariant(features, err)) {
            usedProg_ = 0;  // linking put it in use
            return true;
        }
        m.failed = true;
        Log::Error(std::string("Renderer: ") + failure + err);
        return false;
    }

    // A window whose back buffer is the frame's size and holds 8 bits a channel, as the resolve target does.
    bool WindowMatchesFrame() const {
        if (offscreen_ || !windowTrueColor_) return false;
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return w == fbW_ && h == fbH_;
    }

    void FreeTargets() {
        GLuint fbos[3] = {sceneFbo_, resolveFbo_, scaledFbo_};
        GLuint rbs[3] = {sceneColor_, sceneDepth_, resolveColor_};
        glDeleteFramebuffers(3, fbos);
        glDeleteRenderbuffers(3, rbs);
        GLuint texs[2] = {sceneColorTex_, scaledTex_};
        glDeleteTextures(2, texs);
        sceneFbo_ = resolveFbo_ = sceneColor_ = sceneDepth_ = resolveColor_ = sceneColorTex_ = 0;
        scaledFbo_ = scaledTex_ = 0;
    }

    // Waits for the frame before this one: the driver never holds more than this frame and the last
    // queued. Offscreen nothing else paces the game, and a software rasteriser keeps every queued
    // frame's binned triangles in memory while it catches up.
    void LimitFramesInFlight() {
        if (lastFrameFence_) {
            glClientWaitSync(lastFrameFence_, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitNs);
            glDeleteSync(lastFrameFence_);
        }
        lastFrameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }

    // False (nothing changed) for a scale outside 0.25..1; auto by the renderer.
    bool SetRenderScaleChoice(float scale) {
        if (scale == kRenderScaleAuto) scale = DefaultRenderScale(rendererName_);
        if (!(scale >= kMinRenderScale && scale <= 1.0f)) return false;
        scale_ = scale;
        return true;
    }

    // Auto by the renderer. The low map has half the texels each way of the full one.
    void ChooseShadows(ShadowQuality q) {
        shadowQuality_ = q == ShadowQuality::Auto ? DefaultShadowQuality(rendererName_) : q;
        int full = software_ ? 1024 : 2048;
        world_.SetShadowSize(shadowQuality_ == ShadowQuality::Low ? full / 2 : full);
    }

    // Auto by the renderer; multisampling lowered to what the driver offers.
    void ChooseAntiAliasing(AntiAliasing aa) {
        if (aa == AntiAliasing::Auto) aa = DefaultAntiAliasing(rendererName_);
        wantFxaa_ = aa == AntiAliasing::Fxaa;
        wantSamples_ = aa == AntiAliasing::Msaa4 ? 4 : aa == AntiAliasing::Msaa2 ? 2 : 0;
        wantSamples_ = std::min(wantSamples_, int(maxSamples_));
        if (wantSamples_ < 2) wantSamples_ = 0;
    }

    bool MakeTargets(int w, int h, std::string& err) {
        // The 3D targets at the render scale (never under a pixel); the resolve target at full size.
        const int sw = std::max(1, int(std::lround(float(w) * scale_)));
        const int sh = std::max(1, int(std::lround(float(h) * scale_)));
        const bool scaled = sw != w || sh != h;
        // A 3D-sized picture a later pass reads, filtered (the scale-up samples between its texels).
        auto pictureTexture = [&] {
            GLuint tex = 0;
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sw, sh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            return tex;
        };
        for (int samples : {wantSamples_, 0}) {
            FreeTargets();
            bool fxaa = wantFxaa_ && samples == 0;
            // A texture where a pass reads the 3D picture: FXAA, or the scale-up.
            bool colorTexture = fxaa || (scaled && samples == 0);
            glGenFramebuffers(1, &sceneFbo_);
            glGenRenderbuffers(1, &sceneDepth_);
            glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
            if (colorTexture) {
                sceneColorTex_ = pictureTexture();
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColorTex_, 0);
            } else {
                glGenRenderbuffers(1, &sceneColor_);
                glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, sw, sh);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
            }
            glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, sw, sh);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
            bool sceneOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

            // Scaled and smoothed or multisampled: the picture at its own size before the scale-up.
            if (scaled && (fxaa || samples > 0)) {
                glGenFramebuffers(1, &scaledFbo_);
                scaledTex_ = pictureTexture();
                glBindFramebuffer(GL_FRAMEBUFFER, scaledFbo_);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaledTex_, 0);
                sceneOk = sceneOk && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            }

            glGenFramebuffers(1, &resolveFbo_);
            glGenRenderbuffers(1, &resolveColor_);
            glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
            bool resolveOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            if (sceneOk && resolveOk) {
                GLint got = 0;
                glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
                glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
                samples_ = got;
                fxaa_ = fxaa;
                fbW_ = w;
                fbH_ = h;
                sceneW_ = sw;
                sceneH_ = sh;
                return true;
            }
            if (samples == 0) break;
        }
        err = "no complete framebuffer of " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }

    struct Pending {
        const MeshRenderer* mr;
        const GlMesh* mesh;
        Mat4 model;
        float distance;
        Vec3 center;  // world-space bounding sphere
        float radius;
    };

    void ChoosePointLights(const Vec3& camPos) {
        nearLights_.clear();
        for (const PointLight* p : PointLight::active()) {
            if (!p->isActiveAndEnabled() || !(p->range > 0.0f) || !(p->intensity > 0.0f)) continue;
            Vec3 at = p->transform().position();
            float d = glm::length(at - camPos) - p->range;
            nearLights_.push_back({p, d});
        }
        size_t n = std::min<size_t>(nearLights_.size(), kMaxPointLights);
        std::partial_sort(nearLights_.begin(), nearLights_.begin() + std::ptrdiff_t(n), nearLights_.end(),
                          [](const NearLight& a, const NearLight& b) { return a.distance < b.distance; });
        pointCount_ = int(n);
        for (size_t i = 0; i < n; ++i) {
            const PointLight* p = nearLights_[i].light;
            pointPos_[i] = p->transform().position();
            pointColor_[i] = Vec3(p->color) * p->intensity;
            pointRange_[i] = p->range;
        }
        stats_.pointLights = int(n);
    }

    // The frame's lights that can reach a sphere (a mesh's bounds), a bit each: the program sums its
    // lights for every pixel, and a light out of range adds nothing, so leaving it out changes no pixel.
    unsigned LightsReaching(const Vec3& center, float radius) const {
        unsigned mask = 0;
        for (int i = 0; i < pointCount_; ++i) {
            float reach = radius + pointRange_[size_t(i)];
            Vec3 d = pointPos_[size_t(i)] - center;
            if (glm::dot(d, d) < reach * reach) mask |= 1u << i;
        }
        return mask;
    }

    // Sends the lights in `mask` to a program summing `slots` of them; the slots left over hold lights
    // of no colour, which add nothing.
    void SendLights(MeshProgram& prog, unsigned mask, int slots) {
        if (mask == prog.lightsSent) return;
        prog.lightsSent = mask;
        std::array<Vec3, kMaxPointLights> pos{}, col{};
        std::array<float, kMaxPointLights> range{};
        int n = 0;
        for (int i = 0; i < pointCount_; ++i) {
            if (!(mask & (1u << i))) continue;
            pos[size_t(n)] = pointPos_[size_t(i)];
            col[size_t(n)] = pointColor_[size_t(i)];
            range[size_t(n)] = pointRange_[size_t(i)];
            ++n;
        }
        for (; n < slots; ++n) range[size_t(n)] = 1.0f;
        if (n == 0) return;
        glUniform3fv(prog.uPointPos, n, &pos[0][0]);
        glUniform3fv(prog.uPointColor, n, &col[0][0]);
        glUniform1fv(prog.uPointRange, n, range.data());
    }

    // Links the mesh program with `features` and finds its uniforms; false, with the driver's reason
    // in `err`, when it does not build.
    bool LinkMeshVariant(unsigned features, std::string& err) {
        MeshProgram& m = meshProgs_[features];
        m.prog = LinkMeshProgram(es_, features, err);
        if (!m.prog) return false;
        auto loc = [&](const char* n) { return glGetUniformLocation(m.prog, n); };
        m.uModel = loc("uModel");
        m.uViewProj = loc("uViewProj");
        m.uNormalMat = loc("uNormalMat");
        m.uColor = loc("uColor");
        m.uLightDir = loc("uLightDir");
        m.uLightColor = loc("uLightColor");
        m.uAmbient = loc("uAmbient");
        m.uCameraPos = loc("uCameraPos");
        m.uFogColor = loc("uFogColor");
        m.uFog = loc("uFog");
        m.uTexScale = loc("uTexScale");
        m.uShadowMat = loc("uShadowMat");
        m.uShadowTexel = loc("uShadowTexel");
        m.uPointPos = loc("uPointPos");
        m.uPointColor = loc("uPointColor");
        m.uPointRange = loc("uPointRange");
        glUseProgram(m.prog);
        glUniform1i(loc("uTex"), 0);
        glUniform1i(loc("uShadowMap"), 1);
        return true;
    }

    // The mesh program with `features` in use, with the camera's uniforms; linked on first use. Null
    // (said once) when it does not build: meshes that need it are left out.
    MeshProgram* UseMeshProgram(unsigned features) {
        if (!MeshVariantReady(features, "a mesh program did not build, drawing without the meshes it is for: "))
            return nullptr;
        MeshProgram& m = meshProgs_[features];
        if (usedProg_ != m.prog) {
            glUseProgram(m.prog);
            usedProg_ = m.prog;
        }
        if (m.cameraSerial == cameraSerial_) return &m;
        m.cameraSerial = cameraSerial_;
        m.lightsSent = ~0u;
        const CameraUniforms& c = camera_;
        glUniformMatrix4fv(m.uViewProj, 1, GL_FALSE, &c.viewProj[0][0]);
        glUniformMatrix4fv(m.uShadowMat, 1, GL_FALSE, &c.shadowMat[0][0]);
        glUniform1f(m.uShadowTexel, c.shadowTexel);
        glUniform3fv(m.uLightDir, 1, &c.lightDir[0]);
        glUniform3fv(m.uLightColor, 1, &c.lightColor[0]);
        glUniform3fv(m.uAmbient, 1, &c.ambient[0]);
        glUniform3fv(m.uCameraPos, 1, &c.camPos[0]);
        glUniform3fv(m.uFogColor, 1, &c.fogColor[0]);
        glUniform2fv(m.uFog, 1, &c.fog[0]);
        return &m;
    }

    void DrawMesh(const Pending& p) {
        const MeshRenderer& mr = *p.mr;
        const GlMesh& g = *p.mesh;
        const Mat4& model = p.model;
        GLuint tex = mr.texture.empty() ? 0 : world_.BuiltinTexture(mr.texture);
        const unsigned lamps = mr.unlit ? 0u : LightsReaching(p.center, p.radius);
        const int lampCount = std::popcount(lamps);
        const unsigned features = (tex ? kMeshTextured : 0u) | (cameraFeatures_ & kMeshFog) |
                                  (mr.unlit ? 0u : kMeshLit | (cameraFeatures_ & kMeshSunShadows)) |
                                  MeshLampsFor(lampCount);
        MeshProgram* prog = UseMeshProgram(features);
        if (!prog) return;
        if (lampCount > 0) SendLights(*prog, lamps, kMeshLampCounts[features >> kMeshLampShift]);
        Mat3 m3(model);
        Mat3 normalMat = glm::transpose(glm::inverse(m3));
        glUniformMatrix4fv(prog->uModel, 1, GL_FALSE, &model[0][0]);
        glUniformMatrix3fv(prog->uNormalMat, 1, GL_FALSE, &normalMat[0][0]);
        glUniform4fv(prog->uColor, 1, &mr.color[0]);
        if (tex) {
            float scale = std::isfinite(mr.textureScale) && mr.textureScale > 1e-3f ? mr.textureScale : 2.0f;
            glUniform1f(prog->uTexScale, scale);
            if (tex != boundTex_) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, tex);
                boundTex_ = tex;
            }
        }
        if (mr.doubleSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        // Front faces wind clockwise on screen; a mirroring scale turns them round.
        glFrontFace(glm::determinant(m3) < 0.0f ? GL_CCW : GL_CW);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, g.indexType, nullptr);
        ++stats_.drawCalls;
        stats_.triangles += g.count / 3;
    }

    void DrawCamera(const Camera& cam) {
        ++stats_.cameras;
        glDepthMask(GL_TRUE);
        if (cam.clearFlags == CameraClearFlags::SolidColor) {
            const Vec4& bg = cam.backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam.clearFlags == CameraClearFlags::DepthOnly) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        Mat4 viewProj = cam.projectionMatrix() * cam.viewMatrix();
        Planes planes = FrustumPlanes(viewProj);
        Vec3 camPos = cam.transform().position();
        // Screen pixels a unit at unit distance covers (the projection's vertical scale).
        const float pixelsPerUnit = cam.projectionMatrix()[1][1] * 0.5f * float(sceneH_);

        Vec3 lightDir(0.0f, -1.0f, 0.0f), lightColor(0.0f);
        const Light* sun = Light::main();
        if (sun) {
            lightDir = math::SafeNormalize(sun->direction());
            if (lightDir == Vec3(0.0f)) lightDir = Vec3(0.0f, -1.0f, 0.0f);
            lightColor = Vec3(sun->color) * sun->intensity;
        }
        static const RenderSettings* const kDefaults = new RenderSettings();  // never freed: outlives the lists
        const RenderSettings* rs = RenderSettings::current();
        if (!rs) rs = kDefaults;

        // Shadows only where the sun is above the horizon and lights anything.
        bool shadows = rs->shadows && shadowQuality_ != ShadowQuality::Off && sun && lightDir.y < -0.05f &&
                       glm::length(lightColor) > 0.05f && world_.EnsureShadowMap() && ShadowedMeshReady();
        Mat4 shadowMat(0.0f);
        if (shadows) {
            float dist = std::isfinite(rs->shadowDistance) ? std::clamp(rs->shadowDistance, 5.0f, 1000.0f) : 90.0f;
            Mat4 sunMat = world_.SunMatrix(lightDir, camPos, cam.transform().forward(), dist);
            world_.DrawShadowMap(sunMat, resources_, stats_, sceneFbo_, sceneW_, sceneH_);
            Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
            shadowMat = bias * sunMat;
        }

        // Every mesh program this camera uses gets these when it is first bound for it.
        ++cameraSerial_;
        usedProg_ = 0;
        cameraFeatures_ = (shadows ? kMeshSunShadows : 0u) | (rs->fog ? kMeshFog : 0u);
        camera_.viewProj = viewProj;
        camera_.shadowMat = shadowMat;
        camera_.shadowTexel = 1.0f / float(world_.shadowSize());
        camera_.lightDir = lightDir;
        camera_.lightColor = lightColor;
        Vec3 ambient(rs->ambientColor);
        camera_.ambient = ambient;
        camera_.camPos = camPos;
        camera_.fogColor = Vec3(rs->fogColor);
        camera_.fog = Vec2(rs->fogEnd, 1.0f / std::max(rs->fogEnd - rs->fogStart, 1e-4f));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadows ? world_.shadowTexture() : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, whiteTex_);
        boundTex_ = 0;
        ChoosePointLights(camPos);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        opaque_.clear();
        transparent_.clear();
        for (const MeshRenderer* mr : MeshRenderer::active()) {
            if (!mr->isActiveAndEnabled()) continue;
            const MeshFilter* mf = mr->GetComponent<MeshFilter>();
            if (!mf || !mf->sharedMeshPtr()) continue;
            const GlMesh* g = resources_.Prepare(mf->sharedMeshPtr(), stats_);
            if (!g) continue;
            Mat4 model = mr->transform().localToWorldMatrix();
            Vec3 c = Vec3(model * Vec4(g->center, 1.0f));
            float s = MaxScale(model);
            if (SphereOutside(planes, c, g->radius * s)) {
                ++stats_.culled;
                continue;
            }
            // Smaller than half a pixel on screen: it could only speckle, and it costs a draw.
            float dist = glm::length(c - camPos);
            if (g->radius * s * pixelsPerUnit < 0.5f * dist) {
                ++stats_.culled;
                continue;
            }
            if (mr->color.a < 0.999f) {
                transparent_.push_back({mr, g, model, dist, c, g->radius * s});
                continue;
            }
            opaque_.push_back({mr, g, model, dist - g->radius * s, c, g->radius * s});
        }
        // Nearest first: what lies behind fails the depth test before its pixels are shaded.
        std::sort(opaque_.begin(), opaque_.end(),
                  [](const Pending& a, const Pending& b) { return a.distance < b.distance; });
        int flushedAt = stats_.triangles;
        for (const Pending& p : opaque_) {
            DrawMesh(p);
            // A software rasteriser bins every triangle of a batch (several hundred bytes each) and
            // frees them only once the batch is drawn: the largest level's pass held 10-12 MB of them,
            // twice over with the frame before still drawing. Handed over in smaller batches, its
            // threads draw and free one batch while the next is binned.
            if (software_ && stats_.triangles - flushedAt >= kTrianglesPerBatch) {
                glFlush();
                flushedAt = stats_.triangles;
            }
        }
        // The sky behind everything, only where nothing opaque was drawn.
        if (rs->sky && cam.clearFlags == CameraClearFlags::SolidColor) {
            world_.DrawSky(*rs, viewProj, lightDir, lightColor, stats_);
            usedProg_ = 0;
        }
        if (!transparent_.empty()) {
            std::stable_sort(transparent_.begin(), transparent_.end(),
                             [](const Pending& a, const Pending& b) { return a.distance > b.distance; });
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            for (const Pending& p : transparent_) DrawMesh(p);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        if (rs->precipitation != Precipitation::None)
            world_.DrawFalling(*rs, viewProj, camPos, lightColor, ambient, double(engine_.time()), stats_);
        DrawUi(Ui().world, uiWorldVao_, 0, viewProj, true);
    }

    // The smaller 3D picture over the whole frame as a textured quad (linear filter, no blending).
    // Mesa's scaling blit holds on to memory frame after frame; this does not. A program of its own,
    // one tap a pixel: the interface program would also interpolate and multiply a colour for every
    // pixel of the frame (a fifth of the pass on a software rasteriser). The interface program stands
    // in when this one does not build.
    void DrawScaledUp(GLuint tex) {
        if (!scaleUpProg_ && !scaleUpFailed_) {
            std::string err;
            scaleUpProg_ = LinkScaleUpProgram(es_, err);
            if (scaleUpProg_) {
                glUseProgram(scaleUpProg_);
                glUniform1i(glGetUniformLocation(scaleUpProg_, "uPicture"), 0);
            } else {
                scaleUpFailed_ = true;
                Log::Error("Renderer: the scale-up program did not build, using the interface program: " + err);
            }
        }
        if (scaleUpProg_) {
            glUseProgram(scaleUpProg_);
        } else {
            static const Mat4 kClipSpace(1.0f);
            glUseProgram(uiProg_);
            glUniformMatrix4fv(uUiMatrix_, 1, GL_FALSE, &kClipSpace[0][0]);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindVertexArray(scaleUpVao_);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
    }

    // `vbo` 0: the vertices are already in the buffer (the world list, shared by every camera).
    void DrawUi(const UiList& list, GLuint vao, GLuint vbo, const Mat4& matrix, bool depthTested) {
        if (list.vertices.empty()) return;
        glUseProgram(uiProg_);
        glUniformMatrix4fv(uUiMatrix_, 1, GL_FALSE, &matrix[0][0]);
        glBindVertexArray(vao);
        if (vbo) {
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(UiVertex)), list.vertices.data(),
                         GL_STREAM_DRAW);
        }
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (depthTested) {
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glActiveTexture(GL_TEXTURE0);
        for (const UiBatch& b : list.batches) {
            glBindTexture(GL_TEXTURE_2D, resources_.TextureFor(b.tex, whiteTex_));
            glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
            ++stats_.drawCalls;
            stats_.triangles += int(b.count / 3);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    bool offscreen_;
    bool es_ = false;
    std::string version_, rendererName_;
    static constexpr int kMaxPointLights = 8;
    struct NearLight {
        const PointLight* light;
        float distance;
    };
    std::vector<Camera*> cameras_;  // this frame's, kept from frame to frame
    int wantSamples_ = 0, samples_ = 0;
    GLint maxSamples_ = 0;
    bool wantFxaa_ = false, fxaa_ = false, software_ = false;
    bool windowTrueColor_ = false;        // the window's back buffer has 8 bits a channel
    bool lastFrameInWindowOnly_ = false;  // the resolve target does not hold the last frame
    GLuint sceneColorTex_ = 0;
    GLuint boundTex_ = 0;
    std::vector<NearLight> nearLights_;
    // The frame's nearest lights, and which of them the program holds now (a bit each).
    int pointCount_ = 0;
    std::array<Vec3, kMaxPointLights> pointPos_{}, pointColor_{};
    std::array<float, kMaxPointLights> pointRange_{};
    int fbW_ = 0, fbH_ = 0;
    // The 3D world's share of the frame: scale_ of fbW_ x fbH_, rounded.
    float scale_ = 1.0f;
    int sceneW_ = 0, sceneH_ = 0;
    GLuint scaledFbo_ = 0, scaledTex_ = 0;
    ShadowQuality shadowQuality_ = ShadowQuality::High;
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0, resolveFbo_ = 0, resolveColor_ = 0;
    std::array<MeshProgram, kMeshVariants> meshProgs_{};
    // The camera being drawn: what its meshes' programs share.
    struct CameraUniforms {
        Mat4 viewProj{1.0f}, shadowMat{0.0f};
        float shadowTexel = 0.0f;
        Vec3 lightDir{0.0f}, lightColor{0.0f}, ambient{0.0f}, camPos{0.0f}, fogColor{0.0f};
        Vec2 fog{0.0f};  // end, 1 / (end - start)
    };
    CameraUniforms camera_;
    unsigned cameraFeatures_ = 0;  // fog, shadows
    std::uint64_t cameraSerial_ = 0;
    GLuint usedProg_ = 0;  // the program in use for meshes, 0 after another was
    GLuint uiProg_ = 0;
    GLint uUiMatrix_ = -1;
    GLuint uiScreenVao_ = 0, uiScreenVbo_ = 0, uiWorldVao_ = 0, uiWorldVbo_ = 0, whiteTex_ = 0;
    GLuint scaleUpVao_ = 0, scaleUpVbo_ = 0, scaleUpProg_ = 0;
    bool scaleUpFailed_ = false;
    GlResources resources_;
    GlWorld world_;
    std::vector<Pending> opaque_, transparent_;
    std::uint64_t frame_ = 0;
    static constexpr GLuint64 kFrameWaitNs = 1'000'000'000;  // a stuck driver cannot hang the game
    // Triangles a software rasteriser is handed at once in the opaque pass (see DrawCamera).
    static constexpr int kTrianglesPerBatch = 4096;
    GLsync lastFrameFence_ = nullptr;
};

// A variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

struct Attempt {
    bool es;
};

}  // namespace

std::unique_ptr<Renderer> Renderer::Create(const RenderOptions& o, std::string* error, Engine& engine) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Renderer> {
        if (error) *error = why;
        return nullptr;
    };
    const char* driverEnv = std::getenv("SDL_VIDEODRIVER");
    bool driverChosen = driverEnv && *driverEnv;
    // An offscreen run needs no X server: EGL through SDL's offscreen driver.
    if (!driverChosen && (o.offscreen || !HasDisplay())) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string why = std::string("no video device: ") + SDL_GetError();
        if (!driverChosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        return fail(why);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreenDriver = driver && std::string(driver) == "offscreen";
    bool hiddenSurface = o.offscreen || offscreenDriver;

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hiddenSurface) flags |= SDL_WINDOW_HIDDEN;
    else flags |= SDL_WINDOW_RESIZABLE | (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);

    std::string why = "no OpenGL context";
    std::array<Attempt, 2> attempts = {Attempt{o.gles}, Attempt{!o.gles}};
    for (Attempt a : attempts) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            a.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // Depth and multisampling live in our own target.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        // Frames go to our own targets; the offscreen driver's surface is never drawn to, so it
        // costs one pixel instead of two frame-sized buffers.
        int surfaceW = offscreenDriver ? 1 : std::max(1, o.width),
            surfaceH = offscreenDriver ? 1 : std::max(1, o.height);
        SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, surfaceW,
                                         surfaceH, flags);
        if (!w) {
            why = std::string("cannot open a window: ") + SDL_GetError();
            continue;
        }
        SDL_GLContext ctx = SDL_GL_CreateContext(w);
        if (!ctx) {
            why = std::string("no ") + (a.es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context: " + SDL_GetError();
            SDL_DestroyWindow(w);
            continue;
        }
        SDL_GL_MakeCurrent(w, ctx);
        SDL_GL_SetSwapInterval(!hiddenSurface && o.vsync ? 1 : 0);
        auto r = std::make_unique<GlRenderer>(engine, w, ctx, hiddenSurface);
        std::string err;
        if (!r->Init(o, err)) {
            r.reset();  // frees the window, the context and its share of the video subsystem
            return fail(err);
        }
        Log::Info("Renderer: " + r->description());
        return r;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(why);
}

}  // namespace engine
