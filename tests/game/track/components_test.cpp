// Wheels, cart sound and the utility components: freezer, push zone, lift and speed panel.
#include "components_fixture.h"
#include "game/track/cart_freezer.h"
#include "game/track/lift_control.h"
#include "game/track/reverse_force.h"
#include "game/track/speed_control.h"
#include "game/track/track_cart_sound.h"
#include "game/track/wheel_spin.h"

namespace Korvane::Track::testing {
namespace {

namespace math = engine::math;
using engine::LogLevel;
using engine::Rigidbody;

// ---------------------------------------------------------------- WheelSpin

TEST_F(ComponentsTest, WheelTurnsOnceForEachCircumferenceRolled) {
    Track* t = MakeStraight("t", 100);
    TrackCart* cart = MakeCart(t, Vec3(0, 0, 2), 1.5708f);
    engine::GameObject* w = engine::GameObject::Create("Wheel");
    // The wheel is parented before WheelSpin is added, because the component looks for its cart
    // among its parents and nothing here hands it one.
    w->transform().SetParent(&cart->transform(), false);
    auto* spin = w->AddComponent<WheelSpin>();  // radius 0.25: 360 degrees per second at 1.5708
    Step(2);
    ASSERT_TRUE(spin->cart);
    // Read after two steps, so that only the turn made from here on is measured, not whatever
    // happened while the wheel was finding its cart.
    const Quat before = w->transform().localRotation();
    Step(10);  // 0.2 s: 72 degrees
    // One step turns the wheel 360 * 0.02 = 7.2 degrees, so a tolerance of 1 catches a single
    // missed or doubled step. The total stays below 180, beyond which the shortest angle between
    // two rotations would no longer equal the angle rolled.
    EXPECT_NEAR(math::Angle(before, w->transform().localRotation()), 72.0f, 1.0f);
    // Rolling forward turns the wheel's top forward.
    const Vec3 top = (w->transform().localRotation() * math::Inverse(before)) * Vec3(0, 1, 0);
    // The angle above has no sign. Applying the turn to the up vector gives z = sin(72 degrees),
    // about 0.95, and a wheel spinning backward would give the same number negative.
    EXPECT_NEAR(top.z, std::sin(72.0f * math::kDeg2Rad), 0.02f);

    spin->wheelRadius = 0.0f;  // a wheel of no size stands still instead of going NaN
    Step(3);
    const Quat q = w->transform().rotation();
    EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x));
}

TEST_F(ComponentsTest, WheelWithoutACartWarns) {
    // No parent at all, so the search for a cart has nothing to find. The count of exactly 1 below
    // also rules out a repeated warning.
    engine::GameObject::Create("Loose")->AddComponent<WheelSpin>();
    Step();
    EXPECT_EQ(log.Count(LogLevel::Warning, "No parent TrackCart, cannot spin wheels"), 1);
}

// ---------------------------------------------------------------- TrackCartSound

TEST_F(ComponentsTest, CartSoundIsLoudestAtHalfSpeedAndSilentAtRestAndAtTheTop) {
    Track* t = MakeStraight("t", 3000);
    // With no force from the piece, and no throttle on the carts, each cart keeps the speed its
    // case gives it while the sound is measured.
    t->acceleration->maxForce = 0;
    struct Case {
        float speed;
        // The values form a triangle over a top speed of 60: speed / 60 up to 30, then 1 - speed /
        // 60, and nothing from 60 on. Pitch rises straight through as speed / 30.
        float volume;  // of baseVolume
        float pitch;   // < 0: not checked
    };
    // For example, 45 gives a volume of 1 - 45 / 60 = 0.25 and a pitch of 45 / 30 = 1.5. With the
    // source at 0.8 the volume heard is 0.25 * 0.8 = 0.2.
    const Case cases[] = {{0.0f, 0.0f, -1},     {15.0f, 0.25f, 0.5f}, {30.0f, 0.5f, 1.0f},
                          {45.0f, 0.25f, 1.5f}, {60.0f, 0.0f, -1},    {80.0f, 0.0f, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.speed);
        TrackCart* cart = MakeCart(t, Vec3(0, 0, 2), k.speed);
        auto* src = cart->gameObject().AddComponent<engine::AudioSource>();
        // Set before TrackCartSound is added, since the component takes the source's own volume as
        // its base. The base must still be 0.8 after the steps, although the playing volume has
        // been scaled down by then.
        src->volume = 0.8f;
        auto* sound = cart->gameObject().AddComponent<TrackCartSound>();
        Step(6);
        ASSERT_EQ(sound->clips.size(), 1u);
        EXPECT_EQ(sound->clips[0].clip, "rail");
        EXPECT_FLOAT_EQ(sound->baseVolume, 0.8f);
        engine::AudioSource* playing = sound->clips[0].currentSource.Get();
        // An exact comparison is fine here, as the silent cases hold a literal zero. Silence means
        // that the clip gives up its source and the source is disabled, not that it plays on at
        // volume 0.
        if (k.volume == 0.0f) {
            EXPECT_EQ(playing, nullptr);
            EXPECT_FALSE(src->enabled());
        } else {
            ASSERT_NE(playing, nullptr);
            EXPECT_EQ(playing, src);  // the primary source is used first
            EXPECT_TRUE(playing->enabled());
            EXPECT_TRUE(playing->isPlaying());
            EXPECT_NEAR(playing->volume, k.volume * 0.8f, 0.01f);
            EXPECT_NEAR(playing->pitch, k.pitch, 0.01f);
        }
        // Every case starts its cart at the same spot, so the old one has to be gone, with a step
        // for the removal to take effect, before the next is made.
        engine::GameObject::Destroy(&cart->gameObject());
        Step();
    }
}

TEST_F(ComponentsTest, CartSoundFadesOffTheTrackAndCopesWithNoSpeedBand) {
    Track* t = MakeStraight("t", 10);
    // Three steps at 30 cover 1.8 units, so the cart is still well inside the 10 unit piece when
    // it is taken off by hand.
    TrackCart* cart = MakeCart(t, Vec3(0, 0, 2), 30.0f);
    cart->gameObject().AddComponent<engine::AudioSource>();
    auto* sound = cart->gameObject().AddComponent<TrackCartSound>();
    Step(3);
    ASSERT_TRUE(sound->clips[0].currentSource);
    cart->RemoveFromTrack();
    Step();
    // Off the track the value is multiplied by 0.8 in each step: 1 becomes 0.8, then 0.64. It
    // fades the sound out instead of cutting it.
    EXPECT_NEAR(sound->trackiness, 0.8f, 1e-5f);
    Step();
    EXPECT_NEAR(sound->trackiness, 0.64f, 1e-5f);

    // Speed is judged relative to maxSpeed, so zero leaves no band to divide by.
    sound->maxSpeed = 0.0f;
    Step();
    EXPECT_FALSE(sound->clips[0].currentSource);  // silent, not NaN
}

TEST_F(ComponentsTest, SecondClipGetsASourceOfItsOwnWithThePrimarysSettings) {
    Track* t = MakeStraight("t", 3000);
    t->acceleration->maxForce = 0;
    TrackCart* cart = MakeCart(t, Vec3(0, 0, 2), 30.0f);
    auto* src = cart->gameObject().AddComponent<engine::AudioSource>();
    src->volume = 0.5f;
    // An unusual setting on purpose: finding it on the second source shows that it was copied from
    // the primary.
    src->mute = true;
    auto* sound = cart->gameObject().AddComponent<TrackCartSound>();
    sound->clips.resize(2);
    sound->clips[1].clip = "brake";
    Step(3);
    engine::AudioSource* a = sound->clips[0].currentSource.Get();
    engine::AudioSource* b = sound->clips[1].currentSource.Get();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->clip, "brake");
    EXPECT_TRUE(b->mute);
    EXPECT_TRUE(b->loop);
    // The primary counts as one of the two, so just one source was added for the second clip.
    EXPECT_EQ(sound->sources.size(), 2u);
}

// ---------------------------------------------------------------- CartFreezer, ReverseForce

TEST_F(ComponentsTest, FrozenCartsThawWhenTheUnlockCarReachesItsPiece) {
    Track* a = MakeStraight("a", 10);
    Track* b = MakeStraight("b", 10, Vec3(0, 0, 10));
    a->ConnectTo(b);
    Track* parked = MakeStraight("parked", 10, Vec3(10, 0, 0));
    // The runner has 5 units to go at speed 5, about 1 s or 50 steps. The loop below allows 100,
    // so a freezer that never lets go fails the test instead of hanging it.
    TrackCart* runner = MakeCart(a, Vec3(0, 0, 5), 5.0f);
    TrackCart* frozen = MakeCart(parked, Vec3(10, 0, 5));
    auto* freezer = engine::GameObject::Create("Freezer")->AddComponent<CartFreezer>();
    freezer->cartsToFreeze = {engine::Handle<TrackCart>(frozen)};
    freezer->unlockCar = engine::Handle<TrackCart>(runner);
    freezer->unlockPoint = engine::Handle<Track>(b);
    Step();
    EXPECT_TRUE(frozen->GetComponent<Rigidbody>()->isKinematic);
    for (int i = 0; i < 100 && freezer->enabled(); ++i) {
        // Checked before each step, while the freezer is known to be enabled: the cart must stay
        // kinematic right up to the step in which the freezer switches itself off.
        EXPECT_TRUE(frozen->GetComponent<Rigidbody>()->isKinematic);
        Step();
    }
    EXPECT_FALSE(freezer->enabled());
    EXPECT_EQ(runner->CurrentTrack(), b);
    EXPECT_FALSE(frozen->GetComponent<Rigidbody>()->isKinematic);
}

TEST_F(ComponentsTest, PushZoneActsOnlyWithinItsDistance) {
    engine::GameObject* g = engine::GameObject::Create("Ball");
    auto* rb = g->AddComponent<Rigidbody>();
    // Without gravity the zone is the only thing that can move the ball, so any speed at a
    // distance of 4 would mean that the zone reached too far.
    rb->useGravity = false;
    auto* zone = engine::GameObject::Create("Zone")->AddComponent<ReverseForce>();
    zone->thingToReverse = engine::Handle<Rigidbody>(rb);
    zone->triggerDistance = 3.0f;
    zone->force = Vec3(0, 0, -50);
    g->transform().SetPosition(Vec3(0, 0, 4));
    Step(3);
    EXPECT_NEAR(glm::length(rb->velocity()), 0.0f, 1e-5f);
    rb->SetPosition(Vec3(0, 0, 2));
    Step(2);
    EXPECT_LT(rb->velocity().z, -0.5f);
}

// ---------------------------------------------------------------- LiftControl

TEST_F(ComponentsTest, LiftDrivesItsCartToTheFeedInHeightAndLinks) {
    // A vertical lifter rail; the lifted piece rides on the lifter cart, one unit below the feed-in.
    const Quat up = math::FromEuler(-90, 0, 0);
    // The rotation turns the piece's +Z to world +Y, so its local end at z = 20 lies 20 units up.
    Track* rail = MakeTrack("lifterRail", Vec3(0, 0, 0), up, [](Track& t) {
        t.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 20), math::Identity()));
    });
    TrackCart* lifter = MakeCart(rail, Vec3(0, 1, 0), 0.0f, 1.0f, 20.0f);
    // MakeCart leaves the cart facing +Z, so it is turned to match the rail. Transform and body
    // are both set, to agree before the first physics step.
    lifter->transform().SetRotation(up);
    lifter->GetComponent<Rigidbody>()->SetRotation(up);
    // The piece spans z = 1 to 7, just where feedIn ends (-9 + 10 = 1) and feedOut begins (7).
    // Only the height is left for the lift to close: 1 unit up to the feed-in, 9 to the feed-out.
    Track* lifted = MakeTrack("lifted", Vec3(0, 1, 1), math::Identity(), [](Track& t) {
        t.TrackIndex = -1;
        t.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 6), math::Identity()));
    });
    lifted->transform().SetParent(&lifter->transform());
    Track* feedIn = MakeStraight("feedIn", 10, Vec3(0, 2, -9));
    Track* feedOut = MakeStraight("feedOut", 10, Vec3(0, 10, 7));
    auto* lift = engine::GameObject::Create("Lift")->AddComponent<LiftControl>();
    lift->liftedTrack = engine::Handle<Track>(lifted);
    lift->feedIn = engine::Handle<Track>(feedIn);
    lift->feedOut = engine::Handle<Track>(feedOut);
    lift->lifterCart = engine::Handle<TrackCart>(lifter);
    lift->lifterTracks = {engine::Handle<Track>(rail)};
    Step();
    EXPECT_NEAR(lift->TargetHeight(false), 2.0f, 0.01f);
    EXPECT_NEAR(lift->TargetHeight(true), 10.0f, 0.01f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Travelling to (0.00, 2.00, 0.00)"));
    for (int i = 0; i < 300 && !log.Contains(LogLevel::Info, "Tracks aligned"); ++i) Step();
    ASSERT_TRUE(log.Contains(LogLevel::Info, "Tracks aligned"));
    // Another half second after alignment, to show that the lifter is held at its height and does
    // not drift or overshoot.
    Step(25);
    EXPECT_NEAR(lifter->transform().position().y, 2.0f, 0.15f);  // held there by the stopping brake
    EXPECT_EQ(feedIn->NextTrack(), lifted);
    EXPECT_EQ(lifted->PrevTrack(), feedIn);
    EXPECT_TRUE(feedIn->TrackAbsoluteEnd() == lifted->TrackAbsoluteStart());

    // Gone before its piece: a cart arriving afterwards must not call into it.
    engine::GameObject::Destroy(&lift->gameObject());
    Step();
    // Placed from the piece's present start, because the piece has moved up with the lifter since
    // it was made.
    TrackCart* late = MakeCart(lifted, lifted->TrackAbsoluteStart().position + Vec3(0, 0, 1));
    Step();
    EXPECT_EQ(late->CurrentTrack(), lifted);
}

TEST_F(ComponentsTest, LiftCarriesAPassengerUpAndComesBackForTheNext) {
    const Quat up = math::FromEuler(-90, 0, 0);
    Track* rail = MakeTrack("lifterRail", Vec3(0, 0, 0), up, [](Track& t) {
        t.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 20), math::Identity()));
    });
    // Lifter, lifted piece and feed-in all start at height 2, so the first trip is already at its
    // goal and the real climb is the 8 units to feedOut.
    TrackCart* lifter = MakeCart(rail, Vec3(0, 2, 0), 0.0f, 1.0f, 20.0f);
    lifter->transform().SetRotation(up);
    lifter->GetComponent<Rigidbody>()->SetRotation(up);
    // Riding on the lifter, beside its rail; it holds a passenger at its far end until the lift links it
    // onward.
    Track* lifted = MakeTrack("lifted", Vec3(2, 2, 1), math::Identity(), [](Track& t) {
        t.TrackIndex = -1;
        t.outOfTrack = EndOfLineBehavior::EndStop;
        t.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 6), math::Identity()));
    });
    lifted->transform().SetParent(&lifter->transform());
    Track* feedIn = MakeStraight("feedIn", 10, Vec3(2, 2, -9));
    Track* feedOut = MakeStraight("feedOut", 30, Vec3(2, 10, 7));
    for (Track* t : {lifted, feedIn, feedOut}) t->acceleration->targetSpeed = 2.0f;
    TrackCart* passenger = MakeCart(feedIn, Vec3(2, 2, -6), 2.0f, 1.0f, 10.0f);
    auto* lift = engine::GameObject::Create("Lift")->AddComponent<LiftControl>();
    lift->liftedTrack = engine::Handle<Track>(lifted);
    lift->feedIn = engine::Handle<Track>(feedIn);
    lift->feedOut = engine::Handle<Track>(feedOut);
    lift->lifterCart = engine::Handle<TrackCart>(lifter);
    lift->lifterTracks = {engine::Handle<Track>(rail)};

    bool wentUp = false;
    for (int i = 0; i < 3000 && passenger->CurrentTrack() != feedOut; ++i) {
        Step();
        // Remembered when seen, since atTop is false again by the end. It shows that the passenger
        // was on the piece while it was up.
        if (passenger->CurrentTrack() == lifted && lift->atTop) wentUp = true;
    }
    EXPECT_TRUE(wentUp);
    ASSERT_EQ(passenger->CurrentTrack(), feedOut)
        << (passenger->CurrentTrack() ? passenger->CurrentTrack()->gameObject().name() : "none") << " at "
        << passenger->transform().position().z << " speed "
        << glm::length(passenger->GetComponent<Rigidbody>()->velocity()) << " lifter "
        << lifter->transform().position().y;
    const Vec3 p = passenger->transform().position();
    EXPECT_NEAR(p.y, 10.0f, 0.2f);
    EXPECT_LT(glm::distance(feedOut->NearestPointAbsolute(p).position, p), 0.05f);
    // Once the passenger is off, the lift goes back down for the next one.
    for (int i = 0; i < 600 && log.Count(LogLevel::Info, "Tracks aligned") < 3; ++i) Step();
    EXPECT_EQ(log.Count(LogLevel::Info, "Tracks aligned"), 3);
    Step(2);
    int travels = 0;
    // Searching backward from position 0 can only match at the start of the line, so this is a
    // prefix test, and its result adds 0 or 1.
    for (const auto& line : log.lines()) travels += line.text.rfind("Travelling to (0.00, ", 0) == 0;
    EXPECT_EQ(travels, 3);  // down to the feed-in, up to the feed-out, down again
    EXPECT_FALSE(lift->atTop);
    EXPECT_NEAR(lifter->transform().position().y, 2.0f, 0.15f);
    EXPECT_EQ(feedIn->NextTrack(), lifted);
    // The link to the feed-out must be undone when the lift leaves, or feedOut would still lead
    // back to a piece that is now 8 units below it.
    EXPECT_EQ(feedOut->PrevTrack(), nullptr);
}

TEST_F(ComponentsTest, LiftWithoutItsPiecesDisablesItself) {
    auto* lift = engine::GameObject::Create("Lift")->AddComponent<LiftControl>();
    Step();
    EXPECT_FALSE(lift->enabled());
    EXPECT_TRUE(
        log.Contains(LogLevel::Error,
                     "LiftControl on Lift needs liftedTrack, feedIn, feedOut, lifterCart and lifterTracks; disabling"));
}

// ---------------------------------------------------------------- SpeedControl

TEST_F(ComponentsTest, SpeedPanelNeedsACart) {
    auto* panel = engine::GameObject::Create("Panel")->AddComponent<SpeedControl>();
    Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "A cart must be in the scene for this to work."));
    EXPECT_FALSE(panel->enabled());
}

TEST_F(ComponentsTest, SpeedPanelSetsOneCourseAndMovesTheCartOntoIt) {
    Track* a1 = MakeStraight("a1", 10);
    Track* a2 = MakeStraight("a2", 10, Vec3(0, 0, 10));
    a1->ConnectTo(a2);
    Track* b1 = MakeStraight("b1", 10, Vec3(20, 0, 0));
    Track* b2 = MakeStraight("b2", 10, Vec3(20, 0, 10));
    b1->ConnectTo(b2);
    Track* l1 = MakeStraight("l1", 10, Vec3(40, 0, 0));
    Track* l2 = MakeStraight("l2", 10, Vec3(40, 0, 10));
    l1->ConnectTo(l2);
    l2->SetNextTrack(l1);  // a loop: the course ends where it began
    TrackCart* cart = MakeCart(a1, Vec3(0, 0, 3));
    auto makeSlider = [](const char* name) {
        engine::GameObject* g = engine::GameObject::Create(name);
        auto* s = g->AddComponent<engine::Slider>();
        s->maxValue = 20.0f;
        return s;
    };
    engine::Slider* sa = makeSlider("sliderA");
    engine::Slider* sb = makeSlider("sliderB");
    engine::GameObject* camObj = engine::GameObject::Create("Camera");
    // The panel is given neither camera nor cart: it finds the camera by this tag and the cart by
    // looking in the scene.
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<engine::Camera>();
    auto* panel = engine::GameObject::Create("Panel")->AddComponent<SpeedControl>();
    // Sliders and courses pair up by index: sliderA drives the course starting at a1, sliderB the
    // one starting at b1.
    panel->sliders = {engine::Handle<engine::Slider>(sa), engine::Handle<engine::Slider>(sb)};
    panel->courses = {engine::Handle<Track>(a1), engine::Handle<Track>(b1)};
    Step();
    EXPECT_EQ(SpeedControl::Course(b1).size(), 2u);
    // The walk along next pieces has to stop on returning to l1, or it would never end. Each piece
    // is counted once.
    EXPECT_EQ(SpeedControl::Course(l1).size(), 2u);
    EXPECT_EQ(panel->cart.Get(), cart);

    // The change takes effect within SetValue itself, as no step runs before the checks.
    sa->SetValue(7.0f);
    EXPECT_EQ(a1->acceleration->targetSpeed, 7.0f);
    EXPECT_EQ(a2->acceleration->targetSpeed, 7.0f);
    EXPECT_EQ(b1->acceleration->targetSpeed, 0.0f);
    EXPECT_EQ(cart->CurrentTrack(), a1);  // already on that course: left where it is

    // Choosing the second course clears the first: its slider and its target speeds go back to 0,
    // and the cart is put at the start of b1, not at the 3 units it had along a1.
    sb->SetValue(12.0f);
    EXPECT_EQ(sa->value(), 0.0f);
    EXPECT_EQ(a1->acceleration->targetSpeed, 0.0f);
    EXPECT_EQ(b2->acceleration->targetSpeed, 12.0f);
    EXPECT_EQ(cart->CurrentTrack(), b1);
    EXPECT_TRUE(Near(cart->transform().position(), Vec3(20, 0, 0), 1e-4f));
    Step(3);
    EXPECT_EQ(cart->CurrentTrack(), b1);
    // The camera sits behind the cart, looking at it.
    const engine::Transform& ct = cart->transform();
    EXPECT_TRUE(Near(cam->transform().position(), ct.position() - ct.forward() * 5.0f + Vec3(0, 2, 0), 1e-3f));
    const Vec3 toCart = glm::normalize(ct.position() - cam->transform().position());
    // The dot product of two unit vectors is the cosine of the angle between them, so 0.999 allows
    // about 2.6 degrees off the cart.
    EXPECT_GT(glm::dot(toCart, cam->transform().forward()), 0.999f);
}

}  // namespace
}  // namespace Korvane::Track::testing
