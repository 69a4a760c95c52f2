// The scenario runner: a JSON script of timed or conditional steps that drives a headless run as a
// tester would (UI presses, touches, keys, named operations) and checks what it expects (log lines,
// field values, the active scene). Step kinds are registered by name. Format: assets/README.md.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {

// Drives a headless run from a JSON script of timed or conditional steps (actions and expectations)
// and stops at the first failed expectation. Action and check kinds are registered by name, so
// other modules and tests add theirs without touching the runner.
class ScenarioRunner : public System {
public:
    // Performs one action step; returns "" when done or what went wrong (the run fails with it).
    using ActionFn = std::function<std::string(ScenarioRunner&, const Json& step)>;
    struct CheckResult {
        bool ok = false;
        std::string expected;  // "field Spinner.speed of Root/Cube = 3 (±0.001)"
        std::string found;     // "2.5"
    };
    using CheckFn = std::function<CheckResult(ScenarioRunner&, const Json& step)>;

    // The keys a step kind reads, checked when the script is loaded so that a wrong key or a value
    // of the wrong type refuses the script instead of failing (or worse) once the step is reached.
    struct StepKey {
        enum class Type { Any, String, Bool, Number, Integer };
        std::string key;
        Type type = Type::Any;
        bool required = false;
        // Number: a finite float; Integer: a whole number; both within [min, max].
        double min = -3.0e38;
        double max = 3.0e38;
    };
    using StepShape = std::vector<StepKey>;

    // Without a shape only the keys every step has are checked; with one, a key outside it is refused.
    static void RegisterAction(const std::string& kind, ActionFn fn, std::optional<StepShape> shape = std::nullopt);
    static void RegisterCheck(const std::string& kind, CheckFn fn, std::optional<StepShape> shape = std::nullopt);
    static bool HasAction(const std::string& kind);
    static bool HasCheck(const std::string& kind);

    explicit ScenarioRunner(Engine& engine = Engine::Get());
    ~ScenarioRunner() override;

    // Reads and checks the script (step shapes and kinds); false with `error` set when refused.
    bool Load(const Json& script, const std::string& label, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);
    // The scene the script asks for ("" when it names none).
    const std::string& scene() const { return scene_; }
    // Game seconds after which a script with steps left fails.
    double timeout() const { return timeout_; }

    bool finished() const { return finished_; }
    bool passed() const { return finished_ && failure_.empty(); }
    // The failure report, or the summary once passed.
    std::string report() const;
    // Ends the run as failed (time limit reached, scene refused).
    void Fail(const std::string& why);
    // Checks the time limit; call after each frame.
    void AfterFrame();

    // For action and check handlers.
    const Log::Capture& log() const { return capture_; }
    // Delays the next step by game seconds (a "wait"); actions that span frames use it too.
    void Hold(double seconds);
    void HoldFrames(int frames);
    // Longest "wait" a script may ask for, in frames and in game seconds.
    static constexpr int kMaxWaitFrames = 10000000;
    static constexpr double kMaxWaitSeconds = 1.0e7;
    double now() const;
    // Object by path, "" or an error text in `why`.
    GameObject* Object(const Json& step, std::string& why) const;
    // The component named by "component" on the step's object.
    Component* ComponentOf(const Json& step, std::string& why) const;

    void BeginFrame() override;
    int order() const override { return -100; }

private:
    struct Step {
        Json json;
        int index = 0;
        bool isCheck = false;
        std::string kind;
    };
    bool RunStep(Step& s);
    bool Guarded(const std::string& head, const std::function<void()>& run);
    std::string StepText(const Step& s) const;
    void Finish(const std::string& failure);

    Engine& engine_;
    Log::Capture capture_;
    std::string label_;
    std::string scene_;
    double timeout_ = 120.0;
    std::vector<Step> steps_;
    size_t next_ = 0;
    double holdUntil_ = -1.0;
    long long holdFrame_ = -1;
    double waitStart_ = -1.0;  // unscaled time at which the current step became due
    std::string lastWait_;     // what the current step is waiting for, for the time-out report
    bool finished_ = false;
    std::string failure_;
    int checksPassed_ = 0;
    int actionsDone_ = 0;
    double endTime_ = 0.0;
};

// Registers the step kinds (idempotent): actions "wait", "call", "send", "set", "activate",
// "time-scale", "load-scene", "touch", "key", "pointer", "wheel", "controller", "press", "release",
// "click", "slider"; checks "log", "field", "scene", "active". The runner calls it when made.
void RegisterScenarioTypes();

}  // namespace engine
