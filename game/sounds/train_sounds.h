// The sounds of the player's trains, synthesised on a worker after start-up: a running loop per traction type and a
// horn (or whistle) per train.
#pragma once

#include <string>

inline constexpr int kTrainHornCount = 20;

// The library name of horn n (1..kTrainHornCount): "horn_1" ... "horn_20".
std::string TrainHornName(int n);

// Adds (idempotent) "engine_steam" (chuffs, four to a loop), "engine_diesel" (a firing rumble) and
// "engine_electric" (motor whine over a blower hum), all loops made to be pitched up with the
// throttle, and the twenty horns, each a loop that holds while the horn button is down.
void RegisterTrainSounds();
