// The run: data directory and log file, the engine with every subsystem, the first scene, then
// frames until a limit, the end of the script, or a quit.
#include "app/app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/platform.h"
#include "app/store_check.h"
#include "engine/render/render.h"
#include "engine/scenario/scenario.h"
#include "engine/scene/scene.h"

// The first source that applies wins: --data-dir, then XDG_DATA_HOME, then HOME, then a folder in
// the working directory. A relative XDG_DATA_HOME is passed over: with XDG_DATA_HOME=data and
// HOME=/home/u the result is /home/u/.local/share/korvane-rail.
std::string DataDirectory(const AppOptions& o) {
    if (!o.dataDir.empty()) return o.dataDir;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::string(x) + "/korvane-rail";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/korvane-rail";
    return "korvane-rail-data";
}

namespace {

// Headless runs with no limit, no script and no autopilot (which ends the run itself once no playable
// level is left) stop after this much run time.
constexpr double kDefaultHeadlessSeconds = 10.0;

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

}  // namespace

int RunApp(const AppOptions& o) {
    using namespace engine;
    Platform platform;
    platform.dataDir = DataDirectory(o);
    std::error_code ec;
    // Creating logs/ also creates the data directory above it, and folders that already exist are
    // no error. A failure goes straight to stderr because the log file has not been set yet.
    std::filesystem::create_directories(platform.dataDir + "/logs", ec);
    if (ec) {
        std::fprintf(stderr, "korvane-rail: cannot create the data directory %s: %s\n", platform.dataDir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    Log::SetMinLevel(o.logLevel);
    Log::SetFile(platform.dataDir + "/logs/korvane-rail.log");

    int status = 0;
    {
        // This scope destroys the runner, the scene manager and the engine before the log file is
        // closed, so messages written during their destruction still reach it.
        Engine engine;
        RegisterAllTypes();
        RegisterStoreCheck();
        SceneManager scenes(engine);

        std::unique_ptr<ScenarioRunner> runner;
        if (!o.script.empty()) {
            runner = std::make_unique<ScenarioRunner>(engine);
            std::string err;
            // The script is read before any Start function runs, so a bad one ends the run with no
            // window opened and nothing for StopPlatform to undo.
            if (!runner->LoadFile(o.script, err)) {
                Log::Error(err);
                Log::SetFile("");
                return 1;
            }
        }

        if (!o.headless) StartRender(platform, engine, o);
        // From here on, headless means that no render target exists, whatever the flags asked for.
        // An offscreen run counts as windowed, so it can write screenshots and gets no default
        // time limit.
        bool headless = !platform.windowed;
        // The build always has a renderer; getting here means the window (or its GL context) failed to
        // open, which StartRender has already said.
        if (!o.headless && headless) Log::Info("No window could be opened: running headless");
        if (headless && (!o.screenshots.empty() || !o.screensDir.empty()))
            Log::Warning("Screenshots need a window or --offscreen: a headless run writes none");
        // StartDevice and StartStore look up the current renderer, so both must come after
        // StartRender.
        StartDevice(platform, engine, o);
        StartInput(platform, engine, o);
        StartAudio(platform, engine, o);
        StartPhysics(platform, engine, o);
        StartStore(platform, engine, o);
        StartMenus(platform, engine, o);

        // The scene named by --scene wins over the script's own, and that over build index 0.
        std::string sceneName = o.scene;
        if (sceneName.empty() && runner) sceneName = runner->scene();
        if (sceneName.empty()) sceneName = scenes.SceneNameAt(0);
        if (sceneName.empty()) {
            Log::Error("No scene to start: give --scene NAME or list scenes in " + Assets::BuildListPath());
            StopPlatform(platform);
            Log::SetFile("");
            return 1;
        }
        Log::Info("Data directory " + platform.dataDir);
        if (!scenes.LoadSceneNow(sceneName)) {
            StopPlatform(platform);
            Log::SetFile("");
            return 1;
        }
        Log::Info("Scene " + sceneName + " loaded");
        StartPlayAids(platform, engine, o);

        double limit = o.seconds;
        if (headless && limit < 0 && o.frames < 0 && !runner && !o.autopilot) limit = kDefaultHeadlessSeconds;
        // A window on a display runs on the clock; headless and offscreen runs step o.dt exactly.
        const Renderer* shown = Renderer::Current();
        const bool clockPaced = shown && shown->hasWindow();
        // Taken after the scene has loaded, so the loading time does not end up in the first
        // measured frame.
        auto lastFrame = std::chrono::steady_clock::now();
        float dt = o.dt;
        int frames = 0;
        double runTime = 0.0;
        for (;;) {
            if (o.frames >= 0 && frames >= o.frames) break;
            // Limits are tested before the tick, so a limit of 0 runs no frame. The small slack
            // forgives rounding in the sum. With --seconds 1 and the default dt, 60 frames add up
            // to just over 1.0 and the loop stops there.
            if (limit >= 0 && runTime + 1e-9 >= limit) break;
            if (runner && runner->finished()) break;
            if (clockPaced) {
                auto now = std::chrono::steady_clock::now();
                dt = std::chrono::duration<float>(now - lastFrame).count();
                lastFrame = now;
            }
            engine.Tick(dt);
            ++frames;
            runTime += dt;
            // The script sees the finished frame before the quit test, so a script that completes
            // on the quitting frame still counts as finished.
            if (runner) runner->AfterFrame();
            if (QuitRequested(platform, engine)) break;
        }
        // Hitting a limit or quitting early must not pass for success, so an unfinished script is
        // failed here and the exit status becomes 1.
        if (runner && !runner->finished())
            runner->Fail("the run ended after " + std::to_string(frames) + " frames (" + Seconds(runTime) +
                         " s) before the script did");
        Log::Info("Ran " + std::to_string(frames) + " frames, " + Seconds(runTime) + " s of run time, " +
                  Seconds(engine.time()) + " s of game time" + (headless ? " (headless)" : ""));
        if (runner) {
            if (runner->passed()) {
                Log::Info(runner->report());
                // With a higher log level the Info line above is filtered out, so the passing
                // report is printed to stdout instead.
                if (o.logLevel > LogLevel::Info) std::printf("%s\n", runner->report().c_str());
            } else {
                Log::Error(runner->report());
                status = 1;
            }
        }
        // Must run while the engine is alive: systems hold a reference to it and may use it in
        // their destructors, but the platform, declared outside this scope, outlives it.
        StopPlatform(platform);
    }
    Log::SetFile("");
    return status;
}
