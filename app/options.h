// Command-line flags of korvane-rail. To add a flag: a member here and a row in the table in
// options.cpp; nothing else parses argv.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

struct AppOptions {
    bool headless = false;
    std::string scene;        // empty: the scene at build index 0
    int frames = -1;          // stop after this many frames (-1: no limit)
    double seconds = -1.0;    // stop after this much run time (-1: no limit)
    float dt = 1.0f / 60.0f;  // frame time of headless runs
    std::string dataDir;      // empty: $XDG_DATA_HOME/korvane-rail or ~/.local/share/korvane-rail
    std::string script;       // scenario script to run
    engine::LogLevel logLevel = engine::LogLevel::Info;
    bool help = false;

    // ---- window and capture (filled in by the renderer) ----
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    bool offscreen = false;  // render without a window (EGL), for screenshots on machines with no display
    // --aa: "auto", "off", "fxaa", "msaa2" or "msaa4"; empty when not given (the stored setting applies)
    std::string antiAliasing;
    // --render-scale: "auto" or 0.25..1; --shadows: "auto", "off", "low" or "high". Empty when not given
    // (the stored settings apply).
    std::string renderScale;
    std::string shadows;
    struct Screenshot {
        std::string file;
        double at = 0.0;  // run time in seconds
    };
    std::vector<Screenshot> screenshots;
    std::string screensDir;  // a PNG of each new screen (scene or menu page) into this folder

    // ---- play aids ----
    bool autopilot = false;  // plays the menus, the levels and the results; ends the run when done

    // ---- device ----
    bool offline = false;  // report no network reachability whatever the machine has

    // ---- add further flags above this line ----
};

// Parses argv; false with `error` set for an unknown flag or a bad value.
bool ParseOptions(int argc, char** argv, AppOptions& out, std::string& error);
std::string Usage();
