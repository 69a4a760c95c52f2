// Drawing the world's look offscreen: the sky, sun shadows, point lights, textures, rain and the
// anti-aliasing modes. Skipped with the reason when no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/render/render_fixture.h"

namespace engine::test {
namespace {

int Brightness(Rgb c) { return c.r + c.g + c.b; }

class GlWorld : public GlRenderTest {
protected:
    void SetUp() override {
        GlRenderTest::SetUp();
        if (IsSkipped()) return;
        cam = &scene.MakeCamera("Cam", Vec3(0.0f));
        cam->backgroundColor = Vec4(0, 0, 0, 1);
    }
    // A wide floor at y = 0 seen from above at an angle.
    MeshRenderer& Floor() {
        MeshRenderer& f =
            scene.MakeMesh("Floor", Mesh::CreatePlane(60, 60, 1), Vec3(0, 0, 10), Vec4(0.8f, 0.8f, 0.8f, 1));
        cam->transform().SetPosition(Vec3(0, 8, 0));
        cam->transform().SetEulerAngles(Vec3(40, 0, 0));
        return f;
    }
    Camera* cam = nullptr;
};

TEST_F(GlWorld, SkyRunsFromHorizonToTopWithTheSunWhereTheLightComesFrom) {
    RenderSettings& rs = scene.MakeSettings(Vec4(0.3f, 0.3f, 0.3f, 1));
    rs.sky = true;
    rs.skyTopColor = Vec4(0.0f, 0.0f, 1.0f, 1);
    rs.skyHorizonColor = Vec4(1.0f, 0.0f, 0.0f, 1);
    scene.MakeLight(Vec3(10, 0, 0));                   // shines along +Z, 10 degrees down: the sun is behind the camera
    cam->transform().SetEulerAngles(Vec3(-30, 0, 0));  // looking up from the horizon
    Draw();
    Rgb low = Pixel(kW / 2, 0), high = Pixel(kW / 2, kH - 1);
    EXPECT_GT(low.r, high.r) << low << " " << high;
    EXPECT_GT(high.b, low.b) << low << " " << high;
    EXPECT_FALSE(Near(high, Rgb{0, 0, 0}, 10)) << "the background colour shows instead of the sky";
    // Turn round to face the sun: a bright disc in the middle, a little above the horizon.
    cam->transform().SetEulerAngles(Vec3(-10, 180, 0));
    Draw();
    Rgb sun = Pixel(kW / 2, kH / 2);
    EXPECT_GT(Brightness(sun), 700) << sun;
    rs.sky = false;
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Rgb{0, 0, 0}, 1));
}

// The night sky is a program of its own: the moon where the light comes from, stars above the
// horizon only; the day sky has no stars.
TEST_F(GlWorld, TheNightSkyHasTheMoonAndStarsAboveTheHorizonOnly) {
    RenderSettings& rs = scene.MakeSettings(Vec4(0.05f, 0.05f, 0.05f, 1));
    rs.sky = true;
    rs.skyTopColor = Vec4(0.02f, 0.02f, 0.06f, 1);
    rs.skyHorizonColor = Vec4(0.04f, 0.04f, 0.08f, 1);
    scene.MakeLight(Vec3(10, 0, 0));
    // Pixels much brighter than the dark gradient, in the upper and the lower half of the picture.
    auto stars = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kW; ++x) n += Brightness(Pixel(x, y)) > 150;
        return n;
    };
    struct Case {
        bool moon;
        bool starsAbove;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moon ? "night" : "day");
        rs.moon = c.moon;
        cam->transform().SetEulerAngles(Vec3(0, 0, 0));  // the horizon across the middle, the light behind
        Draw();
        EXPECT_EQ(stars(kH / 2 + 4, kH) > 0, c.starsAbove);
        EXPECT_EQ(stars(0, kH / 2 - 4), 0) << "stars below the horizon";
        cam->transform().SetEulerAngles(Vec3(-10, 180, 0));  // facing the moon (a crescent) or the sun
        Draw();
        int brightest = 0;
        for (int y = kH / 2 - 8; y <= kH / 2 + 8; ++y)
            for (int x = kW / 2 - 8; x <= kW / 2 + 8; ++x) brightest = std::max(brightest, Brightness(Pixel(x, y)));
        EXPECT_GT(brightest, 600);
    }
}

TEST_F(GlWorld, ABoxCastsASunShadowOnlyWhileShadowsAreOn) {
    RenderSettings& rs = scene.MakeSettings(Vec4(0.2f, 0.2f, 0.2f, 1));
    rs.shadowDistance = 40.0f;
    Floor();
    scene.MakeLight(Vec3(90, 0, 0));  // straight down
    scene.MakeMesh("Box", Mesh::CreateBox(Vec3(3, 1, 3)), Vec3(0, 4, 14), Vec4(1, 1, 1, 1));
    auto under = [&] { return PixelAt(*cam, Vec3(0, 0, 14)); };
    auto beside = [&] { return PixelAt(*cam, Vec3(6, 0, 14)); };
    rs.shadows = false;
    Draw();
    EXPECT_TRUE(Near(under(), beside(), 3)) << under() << " " << beside();
    rs.shadows = true;
    Draw();
    EXPECT_LT(Brightness(under()), Brightness(beside()) / 2) << under() << " " << beside();
    EXPECT_EQ(renderer_->lastFrame().shadowCasters, 2);  // the floor and the box
    // A pebble smaller than a texel of the map casts nothing worth a draw.
    scene.MakeMesh("Pebble", Mesh::CreateBox(Vec3(0.02f)), Vec3(3, 1, 14), Vec4(1, 1, 1, 1));
    Draw();
    EXPECT_EQ(renderer_->lastFrame().shadowCasters, 2);
    // The sun under the horizon casts nothing.
    Light* sun = Light::main();
    sun->transform().SetEulerAngles(Vec3(-30, 0, 0));
    Draw();
    EXPECT_EQ(renderer_->lastFrame().shadowCasters, 0);
}

TEST_F(GlWorld, PointLightsLightWithinTheirRangeOnly) {
    scene.MakeSettings(Vec4(0.1f, 0.1f, 0.1f, 1));
    Floor();
    GameObject* lamp = scene.engine().CreateObject("Lamp");
    lamp->transform().SetPosition(Vec3(0, 1, 12));
    PointLight* p = lamp->AddComponent<PointLight>();
    p->color = Vec4(1, 1, 1, 1);
    p->intensity = 2.0f;
    p->range = 5.0f;
    Draw();
    Rgb near = PixelAt(*cam, Vec3(0, 0, 12)), far = PixelAt(*cam, Vec3(9, 0, 12));
    EXPECT_GT(Brightness(near), Brightness(far) + 150) << near << " " << far;
    EXPECT_TRUE(Near(far, ToRgb(Vec3(0.08f)), 3)) << far;
    EXPECT_EQ(renderer_->lastFrame().pointLights, 1);
    p->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0, 0, 12)), ToRgb(Vec3(0.08f)), 3));
}

// Meshes are drawn with a program for what each needs (a texture or not, lit or not); every one of
// them takes the frame's fog, and only the lit ones the lamps, whichever program a frame binds first.
TEST_F(GlWorld, EveryKindOfMeshTakesTheFramesFogAndOnlyLitOnesTheLamps) {
    RenderSettings& rs = scene.MakeSettings(Vec4(0.2f, 0.2f, 0.2f, 1));
    rs.fog = true;
    rs.fogColor = Vec4(0.9f, 0.1f, 0.1f, 1);
    rs.fogStart = 5.0f;
    rs.fogEnd = 25.0f;
    struct Kind {
        const char* name;
        bool lit, textured;
        float x;
    };
    const Kind kinds[] = {{"unlit", false, false, -4.5f},
                          {"unlit textured", false, true, -1.5f},
                          {"lit", true, false, 1.5f},
                          {"lit textured", true, true, 4.5f}};
    for (const Kind& k : kinds) {
        MeshRenderer& m = scene.MakeMesh(k.name, Mesh::CreateBox(), Vec3(k.x, 0, 10), Vec4(0.6f, 0.6f, 0.6f, 1));
        m.unlit = !k.lit;
        if (k.textured) m.texture = "brick";
    }
    GameObject* lamp = scene.engine().CreateObject("Lamp");
    lamp->transform().SetPosition(Vec3(0, 0, 7));
    PointLight* p = lamp->AddComponent<PointLight>();
    p->color = Vec4(1, 1, 1, 1);
    p->intensity = 1.5f;
    p->range = 12.0f;
    auto faces = [&] {
        Draw();
        std::vector<Rgb> out;
        for (const Kind& k : kinds) out.push_back(PixelAt(*cam, Vec3(k.x, 0, 9.5f)));
        return out;
    };
    const std::vector<Rgb> lampOn = faces();
    // The plain unlit box: its colour fogged by its distance alone.
    const float f = std::clamp((25.0f - glm::length(Vec3(-4.5f, 0, 9.5f))) / 20.0f, 0.0f, 1.0f);
    EXPECT_TRUE(Near(lampOn[0], ToRgb(glm::mix(Vec3(0.9f, 0.1f, 0.1f), Vec3(0.6f), f)), 3)) << lampOn[0];
    p->SetEnabled(false);
    const std::vector<Rgb> lampOff = faces();
    rs.fogColor = Vec4(0.1f, 0.9f, 0.1f, 1);
    const std::vector<Rgb> greenFog = faces();
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].name);
        if (kinds[i].lit) EXPECT_GT(Brightness(lampOn[i]), Brightness(lampOff[i]) + 60) << lampOn[i] << lampOff[i];
        else EXPECT_TRUE(Near(lampOn[i], lampOff[i], 1)) << lampOn[i] << lampOff[i];
        EXPECT_GT(lampOff[i].r, greenFog[i].r + 20) << lampOff[i] << greenFog[i];
        EXPECT_LT(lampOff[i].g + 20, greenFog[i].g) << lampOff[i] << greenFog[i];
    }
    // The texture marks its box against the plain one drawn with the same light and fog.
    EXPECT_FALSE(Near(lampOff[1], lampOff[0], 4)) << lampOff[1] << lampOff[0];
    EXPECT_FALSE(Near(lampOff[3], lampOff[2], 4)) << lampOff[3] << lampOff[2];
}

// Lit programs sum a fixed number of lamps (the fewest that hold those reaching the mesh, the rest
// of no colour): every count from one to eight adds each lamp's light once, no lamp dropped or doubled.
TEST_F(GlWorld, EveryLampReachingAMeshAddsItsLightWhateverTheirNumber) {
    scene.MakeSettings(Vec4(0.1f, 0.1f, 0.1f, 1));
    Floor();
    std::vector<PointLight*> lamps;
    for (int i = 0; i < 8; ++i) {
        GameObject* g = scene.engine().CreateObject("Lamp" + std::to_string(i));
        float a = float(i) * 0.785398f;
        g->transform().SetPosition(Vec3(0.5f * std::cos(a), 1.0f, 12.0f + 0.5f * std::sin(a)));
        PointLight* p = g->AddComponent<PointLight>();
        p->color = Vec4(1, 1, 1, 1);
        p->intensity = 0.05f;
        p->range = 5.0f;
        lamps.push_back(p);
    }
    auto floorWith = [&](int n) {
        for (int i = 0; i < 8; ++i) lamps[size_t(i)]->SetEnabled(i < n);
        Draw();
        return Brightness(PixelAt(*cam, Vec3(0, 0, 12)));
    };
    const int none = floorWith(0), one = floorWith(1);
    ASSERT_GT(one, none + 10);
    for (int n : {2, 3, 4, 5, 7, 8}) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(floorWith(n), none + n * (one - none), 3 + n);
    }
}

// The player's shadow quality: off drops the pass whatever the scene asks, low and high draw it.
TEST_F(GlWorld, ShadowQualityOffDropsTheSunShadowLowAndHighDrawIt) {
    RenderSettings& rs = scene.MakeSettings(Vec4(0.2f, 0.2f, 0.2f, 1));
    rs.shadowDistance = 40.0f;
    rs.shadows = true;
    Floor();
    scene.MakeLight(Vec3(90, 0, 0));
    scene.MakeMesh("Box", Mesh::CreateBox(Vec3(3, 1, 3)), Vec3(0, 4, 14), Vec4(1, 1, 1, 1));
    struct Case {
        ShadowQuality quality;
        bool shadow;
    } cases[] = {{ShadowQuality::Off, false},
                 {ShadowQuality::Low, true},
                 {ShadowQuality::High, true},
                 {ShadowQuality::Low, true},
                 {ShadowQuality::Off, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(renderer_->SetShadowQuality(c.quality));
        EXPECT_EQ(renderer_->shadowQuality(), c.quality);
        Draw();
        Rgb under = PixelAt(*cam, Vec3(0, 0, 14)), beside = PixelAt(*cam, Vec3(6, 0, 14));
        if (c.shadow) {
            EXPECT_LT(Brightness(under), Brightness(beside) / 2) << ShadowQualityName(c.quality) << under << beside;
            EXPECT_EQ(renderer_->lastFrame().shadowCasters, 2) << ShadowQualityName(c.quality);
        } else {
            EXPECT_TRUE(Near(under, beside, 3)) << ShadowQualityName(c.quality) << under << beside;
            EXPECT_EQ(renderer_->lastFrame().shadowCasters, 0) << ShadowQualityName(c.quality);
        }
    }
    ASSERT_TRUE(renderer_->SetShadowQuality(ShadowQuality::Auto));
    EXPECT_NE(renderer_->shadowQuality(), ShadowQuality::Auto);
}

// Each mesh is drawn with the lamps that reach it only: a red and a green lamp over two boxes light
// each its own box and both the floor under them, as if every lamp were summed everywhere.
TEST_F(GlWorld, EachMeshIsLitByTheLampsThatReachIt) {
    scene.MakeSettings(Vec4(0.1f, 0.1f, 0.1f, 1));
    Floor();
    auto lamp = [&](Vec3 at, Vec4 colour) {
        GameObject* g = scene.engine().CreateObject("Lamp");
        g->transform().SetPosition(at);
        PointLight* p = g->AddComponent<PointLight>();
        p->color = colour;
        p->intensity = 2.0f;
        p->range = 4.0f;
    };
    lamp(Vec3(-6, 2, 14), Vec4(1, 0, 0, 1));
    lamp(Vec3(6, 2, 14), Vec4(0, 1, 0, 1));
    scene.MakeMesh("Left", Mesh::CreateBox(Vec3(1.0f)), Vec3(-6, 0.5f, 14), Vec4(0.8f, 0.8f, 0.8f, 1));
    scene.MakeMesh("Right", Mesh::CreateBox(Vec3(1.0f)), Vec3(6, 0.5f, 14), Vec4(0.8f, 0.8f, 0.8f, 1));
    Draw();
    EXPECT_EQ(renderer_->lastFrame().pointLights, 2);
    struct Spot {
        Vec3 at;
        bool red;
    } spots[] = {{Vec3(-6, 1, 14), true},
                 {Vec3(6, 1, 14), false},  // the boxes' tops
                 {Vec3(-7.5f, 0, 14), true},
                 {Vec3(7.5f, 0, 14), false}};  // the floor beside them
    for (const Spot& s : spots) {
        Rgb c = PixelAt(*cam, s.at);
        int lit = s.red ? c.r : c.g, other = s.red ? c.g : c.r;
        EXPECT_GT(lit, other + 30) << s.at.x << " " << s.at.y << " " << c;
        EXPECT_TRUE(Near(Rgb{other, other, other}, ToRgb(Vec3(0.08f)), 4)) << s.at.x << " " << s.at.y << " " << c;
    }
    // Out of reach of both lamps: the ambient light alone.
    EXPECT_TRUE(Near(PixelAt(*cam, Vec3(0, 0, 14)), ToRgb(Vec3(0.08f)), 3)) << PixelAt(*cam, Vec3(0, 0, 14));
}

TEST_F(GlWorld, TexturesVaryTheSurfaceAndUnknownOnesAreNamedOnce) {
    MeshRenderer& f = Floor();
    f.unlit = true;
    f.color = Vec4(1, 1, 1, 1);
    auto spread = [&] {
        int lo = 999, hi = 0;
        for (int x = kW / 4; x < kW * 3 / 4; x += 3) {
            int b = Brightness(Pixel(x, kH / 3));
            lo = std::min(lo, b);
            hi = std::max(hi, b);
        }
        return hi - lo;
    };
    Draw();
    EXPECT_LE(spread(), 3);
    f.texture = "brick";
    f.textureScale = 1.0f;
    Draw();
    EXPECT_GT(spread(), 30);
    f.texture = "marble";
    Draw();
    Draw();
    EXPECT_LE(spread(), 3);
    EXPECT_EQ(scene.log().Count(LogLevel::Warning,
                                "MeshRenderer: no texture \"marble\" (known: grass, ballast, platform, brick, water)"),
              1);
}

TEST_F(GlWorld, RainFallsRoundTheCamera) {
    RenderSettings& rs = scene.MakeSettings(Vec4(0.5f, 0.5f, 0.5f, 1));
    scene.MakeLight(Vec3(50, 0, 0));
    Draw();
    int before = renderer_->lastFrame().drawCalls;
    std::vector<std::uint8_t> dry;
    ASSERT_TRUE(renderer_->ReadPixels(dry, w_, h_));
    for (Precipitation p : {Precipitation::Rain, Precipitation::Snow}) {
        rs.precipitation = p;
        Draw();
        EXPECT_EQ(renderer_->lastFrame().drawCalls, before + 1);
        std::vector<std::uint8_t> wet;
        ASSERT_TRUE(renderer_->ReadPixels(wet, w_, h_));
        int changed = 0;
        for (size_t i = 0; i < wet.size(); i += 4) changed += wet[i] != dry[i];
        EXPECT_GT(changed, 200) << int(p);
    }
}

TEST_F(GlWorld, AntiAliasingModesSmoothASlantedEdge) {
    // A white unlit wedge on black: its slanted edge has only black and white pixels when aliased.
    auto box = Mesh::CreateBox();
    MeshRenderer& m = scene.MakeMesh("Wedge", box, Vec3(0, 0, 6), Vec4(1, 1, 1, 1), Vec3(3, 3, 0.1f));
    m.unlit = true;
    m.transform().SetEulerAngles(Vec3(0, 0, 17));
    auto greys = [&] {
        Draw();
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                Rgb c = Pixel(x, y);
                n += c.g > 20 && c.g < 235;
            }
        return n;
    };
    struct Case {
        AntiAliasing mode;
        bool smooth;
    } cases[] = {{AntiAliasing::Off, false},
                 {AntiAliasing::Fxaa, true},
                 {AntiAliasing::Msaa4, true},
                 {AntiAliasing::Msaa2, true}};
    for (const Case& c : cases) {
        bool offered = renderer_->SetAntiAliasing(c.mode);
        if (!offered) {
            EXPECT_NE(renderer_->antiAliasing(), AntiAliasing::Auto);
            continue;
        }
        EXPECT_EQ(renderer_->antiAliasing(), c.mode);
        int g = greys();
        if (c.smooth) {
            EXPECT_GT(g, 40) << AntiAliasingName(c.mode);
        } else {
            EXPECT_LT(g, 5) << AntiAliasingName(c.mode);
        }
        EXPECT_EQ(Screen::width(), kW);
    }
    // Auto is the renderer's default, never reported as "auto".
    ASSERT_TRUE(renderer_->SetAntiAliasing(AntiAliasing::Auto));
    EXPECT_NE(renderer_->antiAliasing(), AntiAliasing::Auto);
}

// FXAA changes only the pixels on an edge: away from the edges the picture is the frame as drawn,
// this frame's and not an earlier one's, at full size and scaled up.
TEST_F(GlWorld, FxaaLeavesThePixelsAwayFromEdgesAsDrawn) {
    if (!renderer_->SetAntiAliasing(AntiAliasing::Fxaa)) GTEST_SKIP() << "FXAA is not offered";
    MeshRenderer& m = scene.MakeMesh("Wedge", Mesh::CreateBox(), Vec3(0, 0, 6), Vec4(1, 1, 1, 1), Vec3(3, 3, 0.1f));
    m.unlit = true;
    m.transform().SetEulerAngles(Vec3(0, 0, 17));
    auto frame = [&](AntiAliasing aa) {
        EXPECT_TRUE(renderer_->SetAntiAliasing(aa));
        Draw();
        std::vector<Rgb> px;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) px.push_back(Pixel(x, y));
        return px;
    };
    struct Case {
        float scale;
        int reach;  // output pixels an edge can reach: one texel of the picture and its neighbours
    } cases[] = {{1.0f, 1}, {0.5f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        ASSERT_TRUE(renderer_->SetRenderScale(c.scale));
        m.color = Vec4(1, 1, 1, 1);
        frame(AntiAliasing::Fxaa);  // a white wedge first, so that a stale picture would show
        m.color = Vec4(1, 0.2f, 0.1f, 1);
        std::vector<Rgb> off = frame(AntiAliasing::Off), fxaa = frame(AntiAliasing::Fxaa);
        int flat = 0, changed = 0, smoothed = 0;
        for (int y = c.reach; y < kH - c.reach; ++y)
            for (int x = c.reach; x < kW - c.reach; ++x) {
                Rgb o = off[size_t(y * kW + x)];
                bool uniform = true;
                for (int dy = -c.reach; dy <= c.reach && uniform; ++dy)
                    for (int dx = -c.reach; dx <= c.reach && uniform; ++dx)
                        uniform = Near(off[size_t((y + dy) * kW + x + dx)], o, 0);
                bool same = Near(fxaa[size_t(y * kW + x)], o, 0);
                if (uniform) {
                    ++flat;
                    changed += !same;
                } else {
                    smoothed += !same;
                }
            }
        EXPECT_GT(flat, kW * kH / 2);
        EXPECT_EQ(changed, 0) << "pixels away from the edge differ from the frame drawn";
        EXPECT_GT(smoothed, 20) << "the edge was not smoothed";
    }
}

}  // namespace
}  // namespace engine::test
