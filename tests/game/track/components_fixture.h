// Track pieces and carts under physics and input, for the components built on them.
#pragma once

#include <cmath>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/track/track_cart.h"
#include "game/track/train_driver.h"
#include "track_fixture.h"

namespace Korvane::Track::testing {

class ComponentsTest : public TrackFixture {
protected:
    ComponentsTest() : physics(eng), input(eng) {
        engine::RegisterRenderTypes();
        engine::RegisterAudioTypes();
        engine::RegisterUiTypes();
        engine::Input::Reset();
        engine::Screen::SetSize(1280, 720);
        // The game's own sounds come with the level; the cart sound needs only clips by these names.
        for (const char* name : {"rail", "brake"})
            if (!engine::AudioClips::Has(name))
                engine::AudioClips::Add(engine::AudioClip::FromFloat(name, std::vector<float>(22050, 0.1f), 1, 22050));
    }
    ~ComponentsTest() override { engine::Input::Reset(); }

    // A cart standing on `piece` at `pos`, facing +Z, moving at `speed`; no drive unless `throttle`.
    TrackCart* MakeCart(Track* piece, const Vec3& pos, float speed = 0.0f, float throttle = -1.0f, float mass = 10.0f) {
        engine::GameObject* g = engine::GameObject::Create("Cart");
        g->SetActive(false);
        g->transform().SetPosition(pos);
        auto* rb = g->AddComponent<engine::Rigidbody>();
        rb->mass = mass;
        rb->SetVelocity(Vec3(0, 0, speed));
        g->AddComponent<engine::BoxCollider>()->size = Vec3(0.5f, 0.5f, 1.0f);
        auto* cart = g->AddComponent<TrackCart>();
        cart->_currentTrack = engine::Handle<Track>(piece);
        if (throttle >= 0.0f) g->AddComponent<SteadyThrottle>()->Accel = throttle;
        g->SetActive(true);
        return cart;
    }
    static constexpr float kDt = 0.02f;

    void Step(int n = 1) { Frames(n, kDt); }
    void Seconds(float s) { Step(static_cast<int>(std::lround(s / kDt))); }

    engine::PhysicsSystem physics;
    engine::InputSystem input;
    engine::Log::Capture log;
};

}  // namespace Korvane::Track::testing
