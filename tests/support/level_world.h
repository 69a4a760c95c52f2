// The systems a whole level needs in a test, made and taken down in the order the game does: every
// game type registered, input reset, a 1280×720 screen, time at normal speed, the null audio device,
// physics and a fresh store. A fixture derives from LevelWorld beside its gtest base.
#pragma once

#include <memory>

#include "app/all_types.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "tests/support/test_support.h"

namespace engine::test {

inline void StartLevelSystems(TestContext& ctx, std::unique_ptr<AudioSystem>& audio,
                              std::unique_ptr<PhysicsSystem>& physics) {
    RegisterAllTypes();
    Input::Reset();
    Screen::SetSize(1280, 720);
    Time::SetTimeScale(1.0f);
    AudioSettings s;
    s.device = AudioSettings::Device::Null;
    audio = std::make_unique<AudioSystem>(ctx.engine(), s);
    physics = std::make_unique<PhysicsSystem>(ctx.engine());
    ctx.FreshPrefs();
}

inline void StopLevelSystems(std::unique_ptr<AudioSystem>& audio, std::unique_ptr<PhysicsSystem>& physics) {
    physics.reset();
    audio.reset();
    Input::Reset();
}

// A whole level's systems as members of a fixture.
class LevelWorld {
protected:
    LevelWorld() { StartLevelSystems(ctx, audio, physics); }
    ~LevelWorld() { StopLevelSystems(audio, physics); }
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    TestContext ctx;
    InputSystem input{ctx.engine()};
    UiSystem ui{ctx.engine()};
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<PhysicsSystem> physics;
    SceneManager scenes{ctx.engine()};
};

}  // namespace engine::test
