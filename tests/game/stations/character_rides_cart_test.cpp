// Walking figures: the first-person walker and boarding, riding and leaving a cart.
#include "game/stations/character_rides_cart.h"

#include "game/stations/first_person_walker.h"
#include "game/stations/station_types.h"
#include "tests/game/track/components_fixture.h"

namespace Korvane::Track::testing {
namespace {

namespace math = engine::math;
using engine::LogLevel;
using engine::Rigidbody;

// The types are registered in the constructor, which runs before a test body, so the station
// components are known by the time a test adds them to an object.
class WalkerTest : public ComponentsTest {
protected:
    WalkerTest() { RegisterStationTypes(); }
};

// ---------------------------------------------------------------- CharacterRidesCart

TEST_F(WalkerTest, WalkerWalksOnTheAxesAtItsSpeedAtEyeHeight) {
    engine::GameObject* person = engine::GameObject::Create("Person");
    person->transform().SetPosition(Vec3(0, 3, 0));
    auto* walker = person->AddComponent<FirstPersonWalker>();
    walker->walkSpeed = 4.0f;
    // The person starts at y = 3, which the walker has to replace with eyeHeight within its first
    // step.
    Step();
    EXPECT_NEAR(person->transform().position().y, walker->eyeHeight, 1e-5f);
    engine::Input::InjectKey(engine::Key::W, true);
    // At walkSpeed 4, half a second of W gives 2.0 along +Z, and the 0.2 s of D that follows gives
    // 0.8 along +X.
    Seconds(0.5f);
    engine::Input::InjectKey(engine::Key::W, false);
    engine::Input::InjectKey(engine::Key::D, true);
    Seconds(0.2f);
    engine::Input::InjectKey(engine::Key::D, false);
    // With both keys released, the extra steps must add no distance; a walker that kept sliding
    // would miss the expected point.
    Step(3);
    // Facing +Z: "Vertical" walks forward, "Horizontal" to the right (+X).
    EXPECT_TRUE(Near(person->transform().position(), Vec3(0.8f, walker->eyeHeight, 2.0f), 1e-3f));
}

TEST_F(WalkerTest, RiderNeedsAWalkerWithACamera) {
    engine::GameObject::Create("NoWalker")->AddComponent<CharacterRidesCart>();
    Step();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Could not find character controller and none assigned, disabling"));
    // This object passes the walker check but has no camera on itself or on a child, so the rider
    // gets as far as its second check and disables itself there.
    engine::GameObject* g = engine::GameObject::Create("Blind");
    g->AddComponent<FirstPersonWalker>();
    auto* r = g->AddComponent<CharacterRidesCart>();
    Step();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Could not find camera in character, disabling"));
    EXPECT_FALSE(r->enabled());
}

TEST_F(WalkerTest, RiderBoardsTheNearCartPushesItAndStepsOff) {
    Track* t = MakeStraight("t", 200);
    // With no drive from the track, the speed measured further down has to come from the rider's
    // push.
    t->acceleration->maxForce = 0;
    TrackCart* cart = MakeCart(t, Vec3(0, 0, 5));
    engine::GameObject* person = engine::GameObject::Create("Person");
    // The person stands 2 units to the side of the cart and level with it along the track, near
    // enough to board.
    person->transform().SetPosition(Vec3(2, 1.7f, 5));
    auto* walker = person->AddComponent<FirstPersonWalker>();
    engine::GameObject* eye = engine::GameObject::Create("Eye");
    // The camera sits on a child object, and the rider has to find it there; otherwise it would
    // disable itself and the ASSERT would stop the test.
    eye->transform().SetParent(&person->transform(), false);
    eye->AddComponent<engine::Camera>();
    auto* rider = person->AddComponent<CharacterRidesCart>();
    Step();
    ASSERT_TRUE(rider->enabled());

    engine::Input::InjectKey(engine::Key::E, true);
    Step();
    engine::Input::InjectKey(engine::Key::E, false);
    EXPECT_EQ(rider->ridingCart.Get(), cart);
    // While riding, the walker is off and the person is a child of the cart, so the cart's
    // movement carries the figure and W no longer walks it.
    EXPECT_FALSE(walker->enabled());
    EXPECT_EQ(person->transform().parent(), &cart->transform());

    engine::Input::InjectKey(engine::Key::W, true);  // "Vertical" pushes the cart
    Seconds(0.5f);
    engine::Input::InjectKey(engine::Key::W, false);
    Step();
    EXPECT_GT(glm::dot(cart->GetComponent<Rigidbody>()->velocity(), Vec3(0, 0, 1)), 1.0f);
    EXPECT_TRUE(Near(person->transform().position(), cart->transform().position() + rider->seatOffset, 0.05f));

    engine::Input::InjectKey(engine::Key::Q, true);
    Step();
    engine::Input::InjectKey(engine::Key::Q, false);
    // A second step gives the re-enabled walker a frame to bring the person back to eyeHeight.
    Step();
    EXPECT_FALSE(rider->ridingCart);
    EXPECT_TRUE(walker->enabled());
    EXPECT_EQ(person->transform().parent(), nullptr);
    EXPECT_NEAR(person->transform().position().y, walker->eyeHeight, 1e-4f);
}

}  // namespace
}  // namespace Korvane::Track::testing
