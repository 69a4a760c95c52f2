// The station cycle on its piece.
#include "game/stations/station.h"

#include <string>
#include <utility>
#include <vector>

#include "game/stations/station_types.h"
#include "tests/game/track/components_fixture.h"

namespace Korvane::Track::testing {
namespace {

namespace math = engine::math;
using engine::LogLevel;
using engine::Rigidbody;

// Registers the station types before a test adds a Station to a piece.
class StationTest : public ComponentsTest {
protected:
    StationTest() { RegisterStationTypes(); }
};

// ---------------------------------------------------------------- Station

TEST_F(StationTest, StationStopsWaitsAndSendsTheCartOn) {
    // The pieces lie end to end along +Z: approach from -20 to 0, stop from 0 to 20 and after from
    // 20 to 60.
    Track* approach = MakeStraight("approach", 20, Vec3(0, 0, -20));
    Track* stop = MakeStraight("stop", 20);
    Track* after = MakeStraight("after", 40, Vec3(0, 0, 20));
    approach->ConnectTo(stop);
    stop->ConnectTo(after);
    // Neither neighbour drives the cart, so it enters the stop on its own speed, and the speed it
    // has on leaving comes from the station.
    after->acceleration->maxForce = 0;
    approach->acceleration->maxForce = 0;
    TrackCart* cart = MakeCart(approach, Vec3(0, 0, -4), 3.0f, 1.0f);
    auto* station = stop->gameObject().AddComponent<Station>();
    station->cartsToStop = {engine::Handle<TrackCart>(cart)};
    station->waitTime = 2.0f;
    std::vector<std::pair<std::string, float>> events;
    // The handler copies what, because that parameter is gone once note returns; events and the
    // fixture outlive the handler and are taken by reference.
    auto note = [&](const char* what) {
        return [&, what](TrackCart&) { events.emplace_back(what, engine::Time::time()); };
    };
    station->onCartArriving.Add(note("arriving"));
    station->onCartArrived.Add(note("arrived"));
    station->onCartLeaving.Add(note("leaving"));
    station->onCartLeft.Add(note("left"));
    Step();
    // While no cart is being handled, the piece has no drive and carries the station's stopping
    // brake.
    EXPECT_EQ(stop->acceleration->maxForce, 0.0f);
    EXPECT_EQ(stop->brakes, station->stoppingForce);

    // Ends at the fourth event, or after 2000 steps if the cycle gets stuck.
    for (int i = 0; i < 2000 && events.size() < 4; ++i) Step();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].first, "arriving");
    EXPECT_EQ(events[1].first, "arrived");
    EXPECT_EQ(events[2].first, "leaving");
    EXPECT_EQ(events[3].first, "left");
    EXPECT_NEAR(events[2].second - events[1].second, 2.0f, 0.06f);
    EXPECT_EQ(cart->CurrentTrack(), after);
    EXPECT_GT(glm::dot(cart->GetComponent<Rigidbody>()->velocity(), Vec3(0, 0, 1)), 0.5f);
    // The cycle starts again for the next arrival.
    Step(2);
    // The stopping brake is back and no cart is held, the same idle state as before the first
    // arrival.
    EXPECT_EQ(stop->brakes, station->stoppingForce);
    EXPECT_FALSE(station->currentCart);
}

}  // namespace
}  // namespace Korvane::Track::testing
