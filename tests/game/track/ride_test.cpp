// Ride test: the TrackDemo scene's five-car train driven round its banked oval for ten minutes of game
// time at the pieces' target speed, headless at a fixed step. Every car must stay on the rails, close
// to the rail curve, with nothing turning into NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"
#include "game/track/track_components.h"

namespace Korvane::Track::testing {
namespace {

constexpr float kDt = 0.02f;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Distance from a point to the rail: the nearest of the piece and its neighbours (a cart rolls onto
// the next piece a step before it gets there).
float OffRail(Track* piece, const Vec3& p) {
    float best = INFINITY;
    for (Track* t : {piece, piece->PrevTrack(), piece->NextTrack()})
        if (t) best = std::min(best, glm::distance(t->NearestPointAbsolute(p).position, p));
    return best;
}

class TrackDemoScene : public ::testing::Test {
protected:
    TrackDemoScene() : physics(eng), scenes(eng) {
        engine::RegisterCoreTypes();
        engine::RegisterMeshTypes();
        engine::RegisterSceneTypes();
        engine::RegisterPhysicsTypes();
        engine::RegisterRenderTypes();
        engine::RegisterAudioTypes();
        engine::RegisterInputTypes();
        engine::RegisterUiTypes();
        RegisterTrackTypes();
        engine::Input::Reset();
    }

    std::vector<TrackCart*> Carts() {
        std::vector<TrackCart*> out;
        if (engine::GameObject* train = engine::GameObject::Find("DemoTrain"))
            out = train->GetComponentsInChildren<TrackCart>();
        return out;
    }

    engine::Engine eng;
    engine::PhysicsSystem physics;
    engine::SceneManager scenes;
};

TEST_F(TrackDemoScene, LoadsWithAClosedOvalASwitchAndTheTrain) {
    ASSERT_NE(scenes.LoadSceneNow("TrackDemo"), nullptr) << scenes.lastError();
    eng.Tick(kDt);
    // Every oval piece is linked both ways and its ends meet.
    int oval = 0;
    for (Track* t : eng.FindObjectsOfType<Track>()) {
        if (t->gameObject().name() == "Track Siding") {
            EXPECT_EQ(t->PrevTrack(), nullptr);
            EXPECT_EQ(t->outOfTrack, EndOfLineBehavior::EndStop);
            continue;
        }
        ++oval;
        ASSERT_NE(t->NextTrack(), nullptr) << t->gameObject().name();
        EXPECT_EQ(t->NextTrack()->PrevTrack(), t) << t->gameObject().name();
        EXPECT_TRUE(Track::IsAligned(t->TrackAbsoluteEnd(), t->NextTrack()->TrackAbsoluteStart()))
            << t->gameObject().name() << " " << t->TrackAbsoluteEnd().ToString() << " vs "
            << t->NextTrack()->TrackAbsoluteStart().ToString();
    }
    EXPECT_GT(oval, 20);
    EXPECT_EQ(Carts().size(), 5u);
    EXPECT_NE(eng.FindObjectOfType<TrackSwitcher>(), nullptr);
    EXPECT_NE(eng.FindObjectOfType<TouchSwitch>(), nullptr);
}

TEST_F(TrackDemoScene, TapOnTheLeverSendsTheTrainIntoTheSidingWhereItIsHeld) {
    engine::InputSystem input(eng);
    engine::Screen::SetSize(1280, 720);
    ASSERT_NE(scenes.LoadSceneNow("TrackDemo"), nullptr) << scenes.lastError();
    eng.Tick(kDt);
    auto* sw = eng.FindObjectOfType<TrackSwitcher>();
    Track* piece = sw->track.Get();
    Track* siding = sw->positions[1].Get();
    ASSERT_TRUE(piece && siding);
    Track* mainLine = piece->NextTrack();

    // Tap where the camera sees the lever.
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    const Vec3 lever = engine::GameObject::Find("SwitchLever")->transform().position();
    const Vec3 screen = cam->WorldToScreenPoint(lever);
    ASSERT_GT(screen.z, 0.0f);
    engine::Input::InjectTouchBegin(1, engine::Vec2(screen.x, screen.y));
    eng.Tick(kDt);
    engine::Input::InjectTouchEnd(1);
    EXPECT_TRUE(sw->switching);
    for (int i = 0; i < 60; ++i) eng.Tick(kDt);
    EXPECT_FALSE(sw->switching);
    EXPECT_EQ(piece->NextTrack(), siding);
    EXPECT_EQ(siding->PrevTrack(), piece);
    EXPECT_EQ(mainLine->PrevTrack(), nullptr);

    // The train comes round into the siding, is braked and held short of its open end.
    auto carts = Carts();
    for (int i = 0; i < 1500; ++i) eng.Tick(kDt);
    const Vec3 end = siding->TrackAbsoluteEnd().position;
    for (size_t k = 0; k < carts.size(); ++k) {
        SCOPED_TRACE(k);
        TrackCart* c = carts[k];
        ASSERT_EQ(c->CurrentTrack(), siding);
        EXPECT_LT(glm::length(c->GetComponent<engine::Rigidbody>()->velocity()), 0.5f);
    }
    EXPECT_GE(glm::distance(carts[0]->transform().position(), end), carts[0]->clearingDistance - 0.02f);
    EXPECT_LT(glm::distance(carts[0]->transform().position(), end), 3.0f);
    engine::Input::Reset();
}

// Labelled apart: this one runs 30,000 physics steps (a few seconds of wall time).
TEST_F(TrackDemoScene, RideTenMinutesOfGameTimeStaysOnTheRails) {
    ASSERT_NE(scenes.LoadSceneNow("TrackDemo"), nullptr) << scenes.lastError();
    auto carts = Carts();
    ASSERT_EQ(carts.size(), 5u);
    const float target = carts[0]->_currentTrack->acceleration->targetSpeed;

    const int steps = static_cast<int>(std::lround(600.0f / kDt));
    float worst = 0.0f;
    std::string worstAt;
    double travelled = 0.0;
    float slowest = INFINITY;
    Vec3 last = carts[0]->transform().position();
    for (int i = 0; i < steps; ++i) {
        eng.Tick(kDt);
        for (size_t k = 0; k < carts.size(); ++k) {
            TrackCart* c = carts[k];
            auto* body = c->GetComponent<engine::Rigidbody>();
            const Vec3 p = c->transform().position();
            ASSERT_TRUE(Finite(p) && Finite(body->velocity()) && std::isfinite(c->CurPos))
                << "car " << k << " at step " << i;
            ASSERT_NE(c->CurrentTrack(), nullptr) << "car " << k << " left the track at step " << i;
            const float off = OffRail(c->CurrentTrack(), p);
            if (off > worst) {
                worst = off;
                worstAt = "car " + std::to_string(k) + " on " + c->CurrentTrack()->gameObject().name() + " at step " +
                          std::to_string(i);
            }
        }
        const Vec3 p = carts[0]->transform().position();
        travelled += glm::distance(p, last);
        last = p;
        // Once up to speed the train keeps close to the pieces' target speed.
        if (i * kDt > 10.0f) slowest = std::min(slowest, carts[0]->Speed);
    }
    RecordProperty("worst_off_rail", std::to_string(worst));
    RecordProperty("distance", std::to_string(travelled));
    EXPECT_LE(worst, 0.05f) << worstAt;
    EXPECT_GT(slowest, target * 0.8f);
    EXPECT_GT(travelled, 600.0 * target * 0.85);
}

}  // namespace
}  // namespace Korvane::Track::testing
