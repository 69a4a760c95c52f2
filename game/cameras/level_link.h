// What the cameras read and change on the level controller, reached by its registered type name
// ("GameManager") and its field and operation names, since the cameras sit beside the level's library
// and may not include it. Absent (the menu scene, a track demo), every read gives its fallback.
#pragma once

#include <string>

#include "engine/core/core.h"

namespace level_link {

// The level controller of a loaded scene, or null.
engine::Component* Controller();
// Its fields by name; the fallback when there is no controller or no such field.
engine::GameObject* ObjectField(const std::string& field);
int IntField(const std::string& field, int fallback);
bool BoolField(const std::string& field, bool fallback);
void SetIntField(const std::string& field, int value);
// One of its operations; false when there is no controller.
bool Call(const std::string& operation);

}  // namespace level_link
