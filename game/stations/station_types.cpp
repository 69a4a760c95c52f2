// Registration of the stations component types.
#include "game/stations/station_types.h"

#include "engine/render/render.h"
#include "game/stations/character_rides_cart.h"
#include "game/stations/first_person_walker.h"
#include "game/stations/station.h"
#include "game/track/track_codecs.h"

using namespace Korvane::Track;

void RegisterStationTypes() {
    RegisterTrackTypes();

    engine::TypeBuilder<Station>("Station")
        .Field("waitTime", &Station::waitTime)
        .Field("cartsToStop", &Station::cartsToStop)
        .Field("startingForce", &Station::startingForce)
        .Field("stoppingForce", &Station::stoppingForce)
        .Field("speedTolerance", &Station::speedTolerance)
        .Field("onCartArriving", &Station::onCartArriving)
        .Field("onCartArrived", &Station::onCartArrived)
        .Field("onCartLeaving", &Station::onCartLeaving)
        .Field("onCartLeft", &Station::onCartLeft)
        .Field("track", &Station::track)
        .Field("holdCart", &Station::holdCart);

    engine::TypeBuilder<FirstPersonWalker>("FirstPersonWalker")
        .Field("walkSpeed", &FirstPersonWalker::walkSpeed)
        .Field("turnSpeed", &FirstPersonWalker::turnSpeed)
        .Field("eyeHeight", &FirstPersonWalker::eyeHeight);

    engine::TypeBuilder<CharacterRidesCart>("CharacterRidesCart")
        .Field("character", &CharacterRidesCart::character)
        .Field("characterCamera", &CharacterRidesCart::characterCamera)
        .Field("boardButton", &CharacterRidesCart::boardButton)
        .Field("leaveButton", &CharacterRidesCart::leaveButton)
        .Field("boardDistance", &CharacterRidesCart::boardDistance)
        .Field("lookSpeed", &CharacterRidesCart::lookSpeed)
        .Field("pushForce", &CharacterRidesCart::pushForce)
        .Field("seatOffset", &CharacterRidesCart::seatOffset)
        .Op("Leave", &CharacterRidesCart::Leave);
}
