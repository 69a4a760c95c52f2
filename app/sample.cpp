// A small component for the sample scene: it turns its object and can be driven by scripts.
#include <string>

#include "engine/core/core.h"

namespace {

class Spinner : public engine::Component {
public:
    float speed = 45.0f;  // degrees per second
    engine::Vec3 axis{0.0f, 1.0f, 0.0f};

    void Start() override { engine::Log::Info("Spinner started"); }
    void Update() override { transform().Rotate(axis * (speed * engine::Time::deltaTime())); }
    void SetSpeed(float s) { speed = s; }
    void Stop() {
        speed = 0.0f;
        engine::Log::Info("Spinner stopped");
    }
};

}  // namespace

void RegisterSampleTypes() {
    engine::TypeBuilder<Spinner>("Spinner")
        .Field("speed", &Spinner::speed)
        .Field("axis", &Spinner::axis)
        .Op("SetSpeed", &Spinner::SetSpeed)
        .Op("Stop", &Spinner::Stop);
}
