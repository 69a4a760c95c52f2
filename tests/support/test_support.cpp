// The shared test fixture (see test_support.h).
#include "tests/support/test_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/prefs/prefs.h"

namespace engine::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    KR_ASSERT(made, "cannot make a temporary folder");
    path_ = made;
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void Recorder::Note(const std::string& call, bool perFrame) {
    // With recordFrames off, per-frame calls skip the hook as well as the log.
    if (perFrame && !recordFrames) return;
    if (log) log->Add((label.empty() ? gameObject().name() : label) + "." + call);
    if (hook) hook(*this, call);
}

void RegisterTestSupportTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeBuilder<Recorder>("Recorder").Op("Ping", &Recorder::Ping).Op("Say", &Recorder::Say);
}

TestContext::TestContext() {
    capture_ = std::make_unique<Log::Capture>();
    engine_ = std::make_unique<Engine>();
    RegisterTestSupportTypes();
    engine_->CreateScene("Test", 0);
}

TestContext::~TestContext() {
    // Recorders hold raw pointers to events_, which is declared after engine_ and would be
    // destroyed first, so the engine goes explicitly while the log is alive.
    engine_.reset();
    // Runs before dir_ is destroyed, so the store closes while its folder still exists.
    if (prefsOpened_) Prefs::Close();
}

GameObject& TestContext::Make(const std::string& name, GameObject* parent, bool active) {
    GameObject* g = engine_->CreateObject(name);
    if (parent) g->transform().SetParent(&parent->transform(), false);
    if (!active) g->SetActive(false);
    return *g;
}

Recorder& TestContext::AddRecorder(GameObject& obj, const std::string& label) {
    // Wire the log before Awake runs: batch the add so the wake waits for the assignment.
    engine_->BeginBatch();
    Recorder* r = obj.AddComponent<Recorder>();
    r->log = &events_;
    r->label = label;
    engine_->EndBatch();
    return *r;
}

void TestContext::RunFor(float seconds, float dt) {
    // Rounds to the nearest whole frame: 0.075 s at 0.02 is 3.75, so 4 frames; 0.005 s gives none.
    int frames = static_cast<int>(std::lround(seconds / dt));
    Run(frames, dt);
}

bool TestContext::RunUntil(const std::function<bool()>& done, int maxFrames, float dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        engine_->Tick(dt);
    }
    // Checks the result of the last frame; with maxFrames 0, done is still called once.
    return done();
}

TempDir& TestContext::dir() {
    // The folder is made on first use and then shared with FreshPrefs.
    if (!dir_) dir_ = std::make_unique<TempDir>();
    return *dir_;
}

Prefs& TestContext::FreshPrefs() {
    prefsOpened_ = true;
    return Prefs::Open(dir().path());
}

}  // namespace engine::test
