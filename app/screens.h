// Which screen the player is looking at (a scene, or a page of the menu scene), and a system that
// writes a PNG of each new screen shortly after it appears: a picture of every step of a run.
#pragma once

#include <string>

#include "engine/core/core.h"

// "splash", "menu", "train-select", "level-select", "loading", "level", "results", ...; "" while a
// cover is up or a scene is on its way in (nothing settled to look at).
std::string CurrentScreenName();

class ScreenShots : public engine::System {
public:
    ScreenShots(engine::Engine& engine, std::string dir);
    ~ScreenShots() override;
    ScreenShots(const ScreenShots&) = delete;
    ScreenShots& operator=(const ScreenShots&) = delete;
    void EndFrame() override;

    // How long after a screen appears its picture is taken: long enough for its entrance to settle.
    static float DelayFor(const std::string& screen);

private:
    engine::Engine& engine_;
    std::string dir_;
    std::string last_;
    int count_ = 0;
};
