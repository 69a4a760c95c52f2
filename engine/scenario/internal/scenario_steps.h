// Inside the scenario module: the step kinds kept apart from the runner.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_SCENARIO
#error "engine/scenario/internal/ is private to engine_scenario; include engine/scenario/scenario.h"
#endif

#include "engine/scenario/scenario.h"

namespace engine {

// Shorthands for the keys of step shapes.
namespace step_keys {
using SK = ScenarioRunner::StepKey;
using KeyType = ScenarioRunner::StepKey::Type;
inline SK Str(const char* k, bool required = false) { return SK{k, KeyType::String, required}; }
inline SK Bool(const char* k, bool required = false) { return SK{k, KeyType::Bool, required}; }
inline SK AnyValue(const char* k, bool required = false) { return SK{k, KeyType::Any, required}; }
inline SK Num(const char* k, double lo, double hi, bool required = false) {
    return SK{k, KeyType::Number, required, lo, hi};
}
inline SK Int(const char* k, double lo, double hi, bool required = false) {
    return SK{k, KeyType::Integer, required, lo, hi};
}
}  // namespace step_keys

// The steps that drive input and the interface (ui_actions.cpp): "touch", "key", "pointer",
// "wheel", "controller", "press", "release", "click", "slider".
void RegisterUiScenarioActions();

}  // namespace engine
