// Where each engine module joins the app. Fill in your module's function; keep the others as they are.
#include "app/platform.h"

#include "engine/audio/audio.h"
#include "engine/core/mesh.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"

void RegisterSampleTypes();  // sample.cpp

void RegisterAllTypes() {
    engine::RegisterCoreTypes();
    engine::RegisterSceneTypes();
    engine::RegisterInputTypes();
    engine::RegisterAudioTypes();
    // ---- engine modules: add engine::RegisterXxxTypes() here (physics, render, ui, anim, tween, ...) ----
    // ---- game modules: add their RegisterXxxTypes() here (track, level, stations, ...) ----
    RegisterSampleTypes();
}

void StartInput(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)o;
    p.systems.push_back(std::make_unique<engine::InputSystem>(engine));
}

void StartAudio(Platform& p, engine::Engine& engine, const AppOptions& o) {
    engine::AudioSettings s;
    // Headless runs are silent and never depend on a sound card.
    if (o.headless || !p.windowed) s.device = engine::AudioSettings::Device::Null;
    p.systems.push_back(std::make_unique<engine::AudioSystem>(engine, s));
}

void StartPhysics(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)p, (void)engine, (void)o;
    // ---- physics: make the physics world's System here ----
}

void StartStore(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)p, (void)engine, (void)o;
    // ---- prefs / services: open p.dataDir + "/prefs.db" and the simulated services here ----
}

void StartRender(Platform& p, engine::Engine& engine, const AppOptions& o) {
    (void)p, (void)engine, (void)o;
    // ---- render: open the window (or the offscreen target for --offscreen), set p.windowed = true,
    //      and handle o.screenshots, o.windowWidth/Height, o.fullscreen ----
}

bool QuitRequested(Platform& p, engine::Engine& engine) {
    (void)p, (void)engine;
    // ---- render / device: window closed or the game asked to quit ----
    return false;
}

void StopPlatform(Platform& p) {
    while (!p.systems.empty()) p.systems.pop_back();
}
