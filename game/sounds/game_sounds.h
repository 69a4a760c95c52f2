// The game's own sounds, synthesised in code rather than shipped as files.
#pragma once

#include <string>
#include <vector>

// Adds the sounds to the audio clip library (idempotent): "horn" (two-tone, loopable), "brake"
// (squeal), "rail" (clatter loop), "click", "menu_music" (loop), "rail_click" (one wheel over a rail
// joint) and "station_chime" (the three-tone chime of an arrival). They are made on a worker thread
// started here, so the call returns at once; a clip asked for before the worker reached it is made
// by the caller, so every name can be played straight away.
void RegisterGameSounds();

// Makes these clips (registered with AudioClips::AddLazy) on a worker of their own.
void WarmSounds(std::vector<std::string> names);

// Waits until the workers started by RegisterGameSounds and WarmSounds have made every clip.
void WaitForGameSounds();
