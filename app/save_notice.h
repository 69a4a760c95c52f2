// The "progress could not be saved" note: a line of text over every screen while the store holds
// changes it could not write (or can only be read), and the store asked now and then to try again.
#pragma once

#include "engine/core/core.h"

// Adds the note (hidden while all is saved) to the persistent scene, so it stays across scene loads.
void ShowSaveNotices(engine::Engine& engine);
