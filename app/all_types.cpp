// Every module's types, registered once before any scene is read: the game, its tools and benchmarks
// all read scenes through the same registry.
#include "app/all_types.h"

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/mesh.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_manager.h"
#include "game/cameras/camera_types.h"
#include "game/level/level_types.h"
#include "game/loading/loading.h"
#include "game/menus/menu_types.h"
#include "game/stations/station_types.h"
#include "game/track/track.h"

void RegisterSampleTypes();  // sample.cpp

void RegisterAllTypes() {
    engine::RegisterCoreTypes();
    engine::RegisterSceneTypes();
    engine::RegisterInputTypes();
    engine::RegisterAudioTypes();
    engine::RegisterRenderTypes();
    engine::RegisterUiTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterMeshTypes();
    engine::RegisterAnimTypes();
    // ---- engine modules: add engine::RegisterXxxTypes() here (physics, render, ui, anim, tween, ...) ----
    Korvane::Track::RegisterTrackTypes();
    RegisterLevelTypes();
    RegisterLoadingTypes();
    RegisterAdsTypes();
    RegisterStationTypes();
    RegisterMenuTypes();
    RegisterCameraTypes();
    // ---- game modules: add their RegisterXxxTypes() here (track, level, stations, ...) ----
    RegisterSampleTypes();
}
