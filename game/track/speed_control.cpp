// Speed panel: sliders set the courses' drive speeds; the camera follows the cart.
#include "game/track/speed_control.h"

#include <algorithm>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace Korvane::Track {

using engine::Rigidbody;

// Turns slider movements into drive speeds for whole chains of pieces and keeps the main camera
// behind the cart. Start finds the cart and hooks up the sliders; each change then reaches
// OnSlider, which drives one course, stops the others and moves the cart over if it is elsewhere.
// LateUpdate places the camera from the cart's pose.
std::vector<Track*> SpeedControl::Course(Track* first) {
    std::vector<Track*> out;
    for (Track* t = first; t; t = t->NextTrack()) {
        // Checks every piece found so far, so a chain that loops back into its middle ends too.
        if (std::find(out.begin(), out.end(), t) != out.end()) break;
        out.push_back(t);
    }
    return out;
}

void SpeedControl::Start() {
    if (!cart) cart = engine::Handle<TrackCart>(gameObject().engine().FindObjectOfType<TrackCart>());
    if (!cart) {
        engine::Log::Error("A cart must be in the scene for this to work.");
        SetEnabled(false);
        return;
    }
    // The listener holds a handle, not `this`, so a slider that outlives the panel finds it empty
    // and does nothing.
    engine::Handle<SpeedControl> self(this);
    for (size_t i = 0; i < sliders.size(); ++i)
        if (engine::Slider* s = sliders[i].Get()) {
            const int course = static_cast<int>(i);
            s->onValueChanged.AddListener([self, course](const engine::Value& v) {
                SpeedControl* me = self.Get();
                if (!me) return;
                float value = 0.0f;
                if (const float* f = std::get_if<float>(&v)) value = *f;
                else if (const int* n = std::get_if<int>(&v)) value = static_cast<float>(*n);
                me->OnSlider(course, value);
            });
        }
}

void SpeedControl::OnSlider(int course, float value) {
    if (course < 0 || course >= static_cast<int>(courses.size())) return;
    for (size_t j = 0; j < courses.size(); ++j) {
        const bool chosen = static_cast<int>(j) == course;
        // Set without notifying, or resetting the other sliders would call OnSlider for their
        // courses and undo this choice.
        if (!chosen && j < sliders.size())
            if (engine::Slider* s = sliders[j].Get()) s->SetValueWithoutNotify(s->minValue);
        for (Track* t : Course(courses[j].Get()))
            if (t->acceleration) t->acceleration->targetSpeed = chosen ? value : 0.0f;
    }
    TrackCart* c = cart.Get();
    Track* first = courses[static_cast<size_t>(course)].Get();
    if (!c || !first) return;
    const auto pieces = Course(first);
    // A cart already on the chosen course rides on from where it is; only the speed changes.
    if (std::find(pieces.begin(), pieces.end(), c->CurrentTrack()) != pieces.end()) return;
    // Off this course: start it from its first piece, standing.
    c->RemoveFromTrack();
    const SimpleTransform start = first->TrackAbsoluteStart();
    start.ApplyTo(c->gameObject());
    // The body gets the pose as well as the object, and loses the motion it had on the old course.
    if (auto* body = c->GetComponent<Rigidbody>()) {
        body->SetPosition(start.position);
        body->SetRotation(start.rotation);
        body->SetVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
    }
    c->cartReversed = false;
    c->SwitchCurrentSectionTo(first);
}

void SpeedControl::LateUpdate() {
    engine::Camera* cam = engine::Camera::main();
    TrackCart* c = cart.Get();
    if (!cam || !c) return;
    const engine::Transform& t = c->transform();
    const Vec3 target = t.position();
    // With the default distances, a cart at the origin facing +z puts the camera at (0, 2, -5).
    cam->transform().SetPosition(target - t.forward() * followDistance + Vec3(0, followHeight, 0));
    cam->transform().LookAt(target);
}

}  // namespace Korvane::Track
