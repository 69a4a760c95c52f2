// Test fixture shared by every test program: a fresh headless engine per test, objects and components
// in a line each, frames at a fixed dt, a log capture and a recorder of lifecycle calls.
//
//   TestContext ctx;
//   auto& rec = ctx.MakeWith<Recorder>("Train");
//   ctx.Run(3);
//   EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "More Stations Ahead"));
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Prefs;
}

namespace engine::test {

// A fresh folder under the system temp folder, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// What happened, in order, for a test to compare with what should have.
class EventLog {
public:
    void Add(std::string e) { events_.push_back(std::move(e)); }
    const std::vector<std::string>& events() const { return events_; }
    // The events so far, and a clean log for the next step of a test.
    std::vector<std::string> Take() { return std::exchange(events_, {}); }
    void Clear() { events_.clear(); }

private:
    std::vector<std::string> events_;
};

// Writes each lifecycle call into an EventLog as "<label>.<Call>" (label: the object's name unless set).
// Registered as "Recorder" with operations "Ping" (no argument) and "Say" (a string), which record
// "<label>.Ping" and "<label>.Say(<text>)".
class Recorder : public Component {
public:
    EventLog* log = nullptr;
    std::string label;
    bool recordFrames = true;  // FixedUpdate / Update / LateUpdate too
    // Runs after a call is recorded, so a test can act from inside a callback.
    std::function<void(Recorder&, const std::string& call)> hook;

    void Awake() override { Note("Awake", false); }
    void OnEnable() override { Note("OnEnable", false); }
    void Start() override { Note("Start", false); }
    void FixedUpdate() override { Note("FixedUpdate", true); }
    void Update() override { Note("Update", true); }
    void LateUpdate() override { Note("LateUpdate", true); }
    void OnDisable() override { Note("OnDisable", false); }
    void OnDestroy() override { Note("OnDestroy", false); }
    void Ping() { Note("Ping", false); }
    void Say(std::string text) { Note("Say(" + text + ")", false); }

private:
    void Note(const std::string& call, bool perFrame);
};

void RegisterTestSupportTypes();

// One headless engine with its own scene, for one test.
class TestContext {
public:
    static constexpr float kDt = 0.02f;

    TestContext();
    ~TestContext();
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;

    Engine& engine() { return *engine_; }
    Log::Capture& log() { return *capture_; }
    // Recorders made through this context write here unless told otherwise.
    EventLog& events() { return events_; }

    GameObject& Make(const std::string& name, GameObject* parent = nullptr, bool active = true);
    template <class T, class... Args>
    T& Add(GameObject& obj, Args&&... args) {
        T* c = obj.AddComponent<T>(std::forward<Args>(args)...);
        return *c;
    }
    // An object carrying one new component. A Recorder is wired to events() before it wakes.
    template <class T>
    T& MakeWith(const std::string& name, GameObject* parent = nullptr, bool active = true) {
        GameObject& g = Make(name, parent, active);
        if constexpr (std::is_same_v<T, Recorder>) return AddRecorder(g);
        else return Add<T>(g);
    }
    Recorder& AddRecorder(GameObject& obj, const std::string& label = "");

    void Frame(float dt = kDt) { engine_->Tick(dt); }
    void Run(int frames, float dt = kDt) {
        for (int i = 0; i < frames; ++i) engine_->Tick(dt);
    }
    // Frames of `dt` until `seconds` of unscaled time have passed.
    void RunFor(float seconds, float dt = kDt);
    // Frames until `done` holds (checked before each frame); false if it still fails after `maxFrames`.
    bool RunUntil(const std::function<bool()>& done, int maxFrames, float dt = kDt);

    // A process-wide Prefs store in a fresh folder of this test, closed when the context ends.
    Prefs& FreshPrefs();
    TempDir& dir();

private:
    std::unique_ptr<Log::Capture> capture_;
    std::unique_ptr<Engine> engine_;
    EventLog events_;
    std::unique_ptr<TempDir> dir_;
    bool prefsOpened_ = false;
};

// gtest fixture around a TestContext.
class EngineTest : public ::testing::Test {
protected:
    TestContext ctx;
};

}  // namespace engine::test
