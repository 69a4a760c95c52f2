// The engine's object model, one header per part: the log, handles, time, routines, components,
// transforms, game objects, the engine and its frame loop, events, the screen size and the field
// codecs for scene files. Meshes are apart, in engine/core/mesh.h.
// This is the one header game code includes for the core.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/field_codec.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/reflect/reflect.h"

namespace engine {

// Registers the core's own component types (idempotent).
void RegisterCoreTypes();

}  // namespace engine
