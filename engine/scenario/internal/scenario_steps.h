// Inside the scenario module: the step kinds kept apart from the runner.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_SCENARIO
#error "engine/scenario/internal/ is private to engine_scenario; include engine/scenario/scenario.h"
#endif

namespace engine {

// The steps that drive input and the interface (ui_actions.cpp): "touch", "key", "pointer",
// "wheel", "controller", "press", "release", "click", "slider".
void RegisterUiScenarioActions();

}  // namespace engine
