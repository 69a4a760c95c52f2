// The game's own sounds, synthesised at start-up.
#pragma once

// Adds the sounds to the audio clip library (idempotent): "horn" (two-tone, loopable), "brake"
// (squeal), "rail" (clatter loop), "click", "menu_music" (loop).
void RegisterGameSounds();
