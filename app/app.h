// One run of the game: data directory and log, engine and subsystems, first scene, frame loop.
#pragma once

#include <string>

#include "app/options.h"

// $XDG_DATA_HOME/korvane-rail, else ~/.local/share/korvane-rail, unless --data-dir names one.
std::string DataDirectory(const AppOptions& o);
// Returns the process exit status.
int RunApp(const AppOptions& o);
