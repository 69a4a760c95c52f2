// The subsystems of one run of the app, one start function each. A module wires itself in by filling
// in its function in platform.cpp (and linking its library in app/CMakeLists.txt).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/all_types.h"
#include "app/options.h"
#include "engine/core/core.h"
#include "engine/services/services.h"

struct Platform {
    std::string dataDir;     // exists; logs/ inside it
    bool windowed = false;   // a renderer opened a window or an offscreen target
    bool storeOpen = false;  // StartStore opened the process-wide store
    // The game's outside parties (ads, consent, analytics, remote configuration); made by StartStore.
    std::unique_ptr<engine::Services> services;
    // Systems made by the start functions, torn down in reverse order (before the services).
    std::vector<std::unique_ptr<engine::System>> systems;
};

void StartInput(Platform& p, engine::Engine& engine, const AppOptions& o);
void StartAudio(Platform& p, engine::Engine& engine, const AppOptions& o);
void StartPhysics(Platform& p, engine::Engine& engine, const AppOptions& o);
void StartStore(Platform& p, engine::Engine& engine, const AppOptions& o);
// Driving aids asked for on the command line (the autopilot); after the first scene is loaded.
void StartPlayAids(Platform& p, engine::Engine& engine, const AppOptions& o);
// Sets p.windowed when it opened a window (or an offscreen target); a headless run never asks.
void StartRender(Platform& p, engine::Engine& engine, const AppOptions& o);
// Device services: --offline, and no browser from headless runs; after StartRender, which may
// bring up the window system the sleep timeout applies to.
void StartDevice(Platform& p, engine::Engine& engine, const AppOptions& o);
// The menus' links to the loading scene, the device and the ad facade (game/menus/menu_seams.h).
void StartMenus(Platform& p, engine::Engine& engine, const AppOptions& o);
// Called after every frame; true ends the run (window closed, the game quit).
bool QuitRequested(Platform& p, engine::Engine& engine);
void StopPlatform(Platform& p);
