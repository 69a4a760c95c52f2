// Registration of the stations component types.
#include "game/stations/station_types.h"

#include "engine/anim/anim.h"
#include "engine/render/render.h"
#include "game/stations/character_rides_cart.h"
#include "game/stations/first_person_walker.h"
#include "game/stations/passenger.h"
#include "game/stations/station.h"
#include "game/stations/station_figures.h"
#include "game/track/track_codecs.h"

using namespace Korvane::Track;

namespace {

// Scripts and the driver read whether a passenger is on its way; scenes may not set it.
engine::FieldInfo WalkingField() {
    engine::FieldInfo f;
    f.name = "walking";
    f.typeName = "bool (read-only)";
    // The arguments are ignored, so any value given for this field gets the same message, even one
    // that matches the current state.
    f.check = [](const engine::Json&, const engine::CheckContext&, const std::string&) {
        return std::string("no \"walking\" (it only reports whether the figure is on its way)");
    };
    // Does nothing, which leaves walking_ to the methods that set it: Walk, HideChild and
    // Reposition.
    f.read = [](void*, const engine::Json&, const engine::ReadContext&) {};
    // The object arrives untyped, and the cast holds only because this field is added to
    // Passenger's list alone.
    f.write = [](const void* obj) { return engine::Json(static_cast<const Passenger*>(obj)->walking()); };
    return f;
}

}  // namespace

void RegisterStationTypes() {
    // Fields below refer to types such as TrackCart and Animator, so those modules register first.
    RegisterTrackTypes();
    engine::RegisterAnimTypes();

    // Held in a variable, unlike the builders below, because one more field is added to its info
    // afterwards.
    engine::TypeBuilder<Passenger> passenger("Passenger");
    // The text "HideChild" has to match the name Walk hands to its tween for completion; without
    // that call the figure would stay visible and walking_ would stay true.
    passenger.Field("PathGroup", &Passenger::PathGroup)
        .Field("outPathGroup", &Passenger::outPathGroup)
        .Field("Path", &Passenger::Path)
        .Field("stepOutPath", &Passenger::stepOutPath)
        .Field("initPosition", &Passenger::initPosition)
        .Field("initRotaion", &Passenger::initRotaion)
        .Field("Child", &Passenger::Child)
        .Field("StepoutDelay", &Passenger::StepoutDelay)
        .Field("StepInDelay", &Passenger::StepInDelay)
        .Field("Anim", &Passenger::Anim)
        .Op("StepIn", &Passenger::StepIn)
        .Op("StepOut", &Passenger::StepOut)
        .Op("Reposition", &Passenger::Reposition)
        .Op("HideChild", &Passenger::HideChild);
    // Added by hand because walking_ is private and has only a getter, so there is no member
    // pointer to pass to Field.
    passenger.info().fields.push_back(WalkingField());

    // The operation names are the messages broadcast to the train, so they must keep this
    // spelling.
    engine::TypeBuilder<Door>("Door")
        .Field("Anim", &Door::Anim)
        .Op("OpenDoor", &Door::OpenDoor)
        .Op("CloseDoor", &Door::CloseDoor);

    // ShowtextPop is absent because it is a static callback that code installs, not data of one
    // object.
    engine::TypeBuilder<CharEnabler>("CharEnabler")
        .Field("CharSet", &CharEnabler::CharSet)
        .Field("enabler", &CharEnabler::enabler)
        .Op("EnableCharSet", &CharEnabler::EnableCharSet);

    engine::TypeBuilder<Civilian>("Civilian").Field("Anim", &Civilian::Anim).Field("initAnim", &Civilian::initAnim);

    // currentCart and waitStartTime are left out, as Cycle fills them in while it runs. holdCart
    // is listed, but a value set beforehand is overwritten once the cycle begins.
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

    // Board takes a cart pointer and is not offered by name; ridingCart is not listed either, so
    // Board and Leave keep it in step with the parenting.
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
