// The game's own sounds, synthesised in code rather than shipped as files.
#pragma once

// Adds the sounds to the audio clip library (idempotent): "horn" (two-tone, loopable), "brake"
// (squeal), "rail" (clatter loop), "click", "menu_music" (loop), "rail_click" (one wheel over a rail
// joint) and "station_chime" (the three-tone chime of an arrival). They are made on a worker thread
// started here, so the call returns at once; a clip asked for before the worker reached it is made
// by the caller, so every name can be played straight away.
void RegisterGameSounds();

// Waits until the worker started by RegisterGameSounds has made every clip.
void WaitForGameSounds();
