// Registration of the track system's types and source models.
#include "engine/audio/audio.h"
#include "engine/core/mesh.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/track/rail_models.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"
#include "game/track/track_codecs.h"
#include "game/track/track_components.h"
#include "game/track/track_manager.h"
#include "game/track/train_driver.h"
#include "game/track/tunnel_bore.h"

namespace Korvane::Track {

namespace detail {

// Returns an empty string when the pose is acceptable, otherwise words for what was expected. Both
// keys are optional, so {} passes, but an unknown key is refused; Read would silently pass over a
// misspelt one.
std::string PoseRecord::Check(const engine::Json& j, const engine::CheckContext& ctx, const std::string& path) {
    if (!j.is_object()) return "a pose object {\"position\", \"rotation\"}";
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string e;
        // The nested codec gets the path extended by the key, so the path it works with names the
        // part of the pose being checked.
        if (it.key() == "position") e = engine::FieldCodec<Vec3>::Check(it.value(), ctx, path + "/position");
        else if (it.key() == "rotation") e = engine::FieldCodec<Quat>::Check(it.value(), ctx, path + "/rotation");
        else return "a field of a pose (position, rotation), not \"" + it.key() + "\"";
        // The first bad part ends the check. Its key goes in front of the nested message, which
        // tells a bad position from a bad rotation.
        if (!e.empty()) return it.key() + ": " + e;
    }
    return "";
}

// A missing key leaves that half of `v` as it was: a pose with just "position" moves the target
// and keeps its rotation. Unknown keys are not reported here, so that rule rests on Check.
void PoseRecord::Read(const engine::Json& j, SimpleTransform& v, const engine::ReadContext& ctx) {
    if (j.contains("position")) engine::FieldCodec<Vec3>::Read(j["position"], v.position, ctx);
    if (j.contains("rotation")) engine::FieldCodec<Quat>::Read(j["rotation"], v.rotation, ctx);
}

// Both halves are written even when they hold default values, so reading the result back replaces
// the whole pose. The two keys must stay the same as those in Check and Read.
engine::Json PoseRecord::Write(const SimpleTransform& v) {
    return engine::Json{{"position", engine::FieldCodec<Vec3>::Write(v.position)},
                        {"rotation", engine::FieldCodec<Quat>::Write(v.rotation)}};
}

}  // namespace detail

namespace {

// Mesh models are named by their library name in scene files.
template <class T>
void MeshField(engine::TypeBuilder<T>& b, const std::string& name, std::shared_ptr<engine::Mesh> T::*member) {
    // Fills in the field's entry by hand, with one lambda each to check, read and write. The read
    // and write lambdas copy the member pointer, so they stay valid after this function returns.
    engine::FieldInfo f;
    f.name = name;
    f.typeName = "mesh name or null";
    f.check = [](const engine::Json& j, const engine::CheckContext&, const std::string&) -> std::string {
        // Null is a legal value meaning no mesh; read turns it into an empty pointer and write
        // turns an empty pointer back into null.
        if (j.is_null()) return "";
        if (!j.is_string()) return "a mesh name or null";
        // The name is looked up at check time, so a model has to be in the library before a scene
        // that uses it is checked.
        if (!engine::MeshLibrary::Has(j.get<std::string>()))
            return "a known mesh name, not \"" + j.get<std::string>() + "\"";
        return "";
    };
    f.read = [member](void* obj, const engine::Json& j, const engine::ReadContext&) {
        // The cast from void* is unchecked: `obj` must point at a T, the type whose builder
        // received this field. The JSON must be null or a string, which is what the check above
        // lets through.
        static_cast<T*>(obj)->*member = j.is_null() ? nullptr : engine::MeshLibrary::Find(j.get<std::string>());
    };
    f.write = [member](const void* obj) -> engine::Json {
        const auto& m = static_cast<const T*>(obj)->*member;
        // The mesh's own `name` is written, not the key it was found under. The two must agree for
        // a written value to find the same mesh again.
        return m ? engine::Json(m->name) : engine::Json(nullptr);
    };
    // Appends to the builder's field list, so the mesh field takes its place in the order of the
    // calls. `f` is moved from and must not be used after this.
    b.info().fields.push_back(std::move(f));
}

}  // namespace

// Puts the rail and tie models in the mesh library, then describes each type to the engine by
// string names tied to member pointers. Those strings are the outward names: changing one changes
// what data must spell, while renaming just the C++ member does not.
void RegisterTrackTypes() {
    engine::RegisterMeshTypes();
    // The test comes before the model is built, so a repeated call neither builds nor replaces it,
    // and a mesh already registered under the name is kept.
    if (!engine::MeshLibrary::Has(kRailModelName)) engine::MeshLibrary::Register(kRailModelName, MakeRailModel());
    if (!engine::MeshLibrary::Has(kTieModelName)) engine::MeshLibrary::Register(kTieModelName, MakeTieModel());

    engine::TypeBuilder<SpeedAndForce>("SpeedAndForce")
        .Field("targetSpeed", &SpeedAndForce::targetSpeed)
        .Field("maxForce", &SpeedAndForce::maxForce)
        .Field("direction", &SpeedAndForce::direction);

    // The builder is a named variable here, unlike the others, because MeshField takes it by
    // reference and cannot be part of the call chain.
    engine::TypeBuilder<Track> track("Track");
    track.Field("TrackIndex", &Track::TrackIndex)
        .Field("endTransform", &Track::endTransform)
        .Field("curveType", &Track::curveType)
        .Field("curveStartStrength", &Track::curveStartStrength)
        .Field("curveEndStrength", &Track::curveEndStrength)
        .Field("_prevTrack", &Track::_prevTrack)
        .Field("_nextTrack", &Track::_nextTrack)
        .Field("outOfTrack", &Track::outOfTrack)
        .Field("acceleration", &Track::acceleration)
        .Field("brakes", &Track::brakes);
    MeshField(track, "railMesh", &Track::railMesh);
    MeshField(track, "tieMesh", &Track::tieMesh);
    // Picks up the same builder after the two mesh fields. Op publishes a method under a name,
    // where Field publishes data.
    track.Field("tieInterval", &Track::tieInterval)
        .Field("resolution", &Track::resolution)
        .Field("forceEndCaps", &Track::forceEndCaps)
        .Field("onCartEnter", &Track::onCartEnter)
        .Field("onCartLeave", &Track::onCartLeave)
        .Op("ResetMeshGenerator", &Track::ResetMeshGenerator);

    // The trains that drive carts register on this base, so a cart's links accept any of them.
    engine::TypeBuilder<TrainDriver>("TrainDriver");
    // The base is given by its registered name, so the string must match the one TrainDriver was
    // registered with on the line before. `Accel` is the value that Throttle() hands to the carts.
    engine::TypeBuilder<SteadyThrottle>("SteadyThrottle").Base("TrainDriver").Field("Accel", &SteadyThrottle::Accel);

    // Both driver links are published, but SteadyThrottle::Awake overwrites one of them on each
    // cart at or below it: AITrainCont when isAITrain is set, TrainCont otherwise.
    engine::TypeBuilder<TrackCart>("TrackCart")
        .Field("isAITrain", &TrackCart::isAITrain)
        .Field("AITrainCont", &TrackCart::AITrainCont)
        .Field("TrainCont", &TrackCart::TrainCont)
        .Field("isFirstCart", &TrackCart::isFirstCart)
        .Field("_currentTrack", &TrackCart::_currentTrack)
        .Field("clearingDistance", &TrackCart::clearingDistance)
        .Field("prorateForces", &TrackCart::prorateForces)
        .Field("cartReversed", &TrackCart::cartReversed)
        .Field("curvePreservation", &TrackCart::curvePreservation)
        .Field("runningDrag", &TrackCart::runningDrag)
        .Field("brakesCooldown", &TrackCart::brakesCooldown)
        .Field("CurPos", &TrackCart::CurPos)
        .Field("Speed", &TrackCart::Speed)
        .Op("ApplyBrakes", &TrackCart::ApplyBrakes)
        .Op("HardSTop", &TrackCart::HardSTop)
        .Op("Stabilize", &TrackCart::Stabilize)
        .Op("MoveNow", &TrackCart::MoveNow)
        .Op("ResetCart", &TrackCart::ResetCart)
        .Op("RemoveFromTrack", &TrackCart::RemoveFromTrack);

    engine::TypeBuilder<TrackManager>("TrackManager")
        .Field("GameTracks", &TrackManager::GameTracks)
        .Field("ExtraPlayerTracks", &TrackManager::ExtraPlayerTracks)
        .Field("TotalTrackLength", &TrackManager::TotalTrackLength)
        .Op("CalcTotalLength", &TrackManager::CalcTotalLength)
        .Op("ChangeDirection", &TrackManager::ChangeDirection);

    // Switch is overloaded, so a bare &TrackSwitcher::Switch would be ambiguous; the casts pick
    // one overload each. They need different names as well: "Switch" cycles to the next target,
    // "SwitchTo" takes an index into `positions`.
    engine::TypeBuilder<TrackSwitcher>("TrackSwitcher")
        .Field("positions", &TrackSwitcher::positions)
        .Field("switchSpeed", &TrackSwitcher::switchSpeed)
        .Field("switchSide", &TrackSwitcher::switchSide)
        .Field("track", &TrackSwitcher::track)
        .Field("switching", &TrackSwitcher::switching)
        .Field("desiredPosition", &TrackSwitcher::desiredPosition)
        .Field("switchStartTime", &TrackSwitcher::switchStartTime)
        .Op("Switch", static_cast<void (TrackSwitcher::*)()>(&TrackSwitcher::Switch))
        .Op("SwitchTo", static_cast<void (TrackSwitcher::*)(int)>(&TrackSwitcher::Switch));
    engine::TypeBuilder<TriggerTrackSwitch>("TriggerTrackSwitch")
        .Field("triggerCart", &TriggerTrackSwitch::triggerCart)
        .Field("triggerTrack", &TriggerTrackSwitch::triggerTrack)
        .Field("switched", &TriggerTrackSwitch::switched)
        .Field("switchedTo", &TriggerTrackSwitch::switchedTo);
    engine::TypeBuilder<TouchSwitch>("TouchSwitch").Field("switcher", &TouchSwitch::switcher);
    // `rb` is left out because WheelSpin::Start finds the body from the cart. `cart` may stay
    // unset too: Start then looks for a TrackCart among the parents.
    engine::TypeBuilder<WheelSpin>("WheelSpin")
        .Field("wheelRadius", &WheelSpin::wheelRadius)
        .Field("cart", &WheelSpin::cart);
    engine::TypeBuilder<AnimationCurve>("AnimationCurve").Field("keys", &AnimationCurve::keys);
    engine::TypeBuilder<CartSoundClipInfo>("CartSoundClipInfo")
        .Field("clip", &CartSoundClipInfo::clip)
        .Field("referenceSpeedPercent", &CartSoundClipInfo::referenceSpeedPercent)
        .Field("speedScale", &CartSoundClipInfo::speedScale)
        .Field("volumeVsSpeed", &CartSoundClipInfo::volumeVsSpeed);
    engine::TypeBuilder<TrackCartSound>("TrackCartSound")
        .Field("maxSpeed", &TrackCartSound::maxSpeed)
        .Field("rotationAmplification", &TrackCartSound::rotationAmplification)
        .Field("accelerationAmplification", &TrackCartSound::accelerationAmplification)
        .Field("clips", &TrackCartSound::clips)
        .Field("primarySource", &TrackCartSound::primarySource)
        .Field("cart", &TrackCartSound::cart)
        .Field("trackiness", &TrackCartSound::trackiness);
    engine::TypeBuilder<CartFreezer>("CartFreezer")
        .Field("cartsToFreeze", &CartFreezer::cartsToFreeze)
        .Field("unlockCar", &CartFreezer::unlockCar)
        .Field("unlockPoint", &CartFreezer::unlockPoint);
    engine::TypeBuilder<ReverseForce>("ReverseForce")
        .Field("thingToReverse", &ReverseForce::thingToReverse)
        .Field("triggerDistance", &ReverseForce::triggerDistance)
        .Field("force", &ReverseForce::force);
    engine::TypeBuilder<LiftControl>("LiftControl")
        .Field("liftedTrack", &LiftControl::liftedTrack)
        .Field("feedIn", &LiftControl::feedIn)
        .Field("feedOut", &LiftControl::feedOut)
        .Field("lifterCart", &LiftControl::lifterCart)
        .Field("lifterTracks", &LiftControl::lifterTracks)
        .Field("liftSpeed", &LiftControl::liftSpeed)
        .Field("liftForce", &LiftControl::liftForce)
        .Field("atTop", &LiftControl::atTop);
    engine::TypeBuilder<SpeedControl>("SpeedControl")
        .Field("sliders", &SpeedControl::sliders)
        .Field("courses", &SpeedControl::courses)
        .Field("cart", &SpeedControl::cart)
        .Field("followDistance", &SpeedControl::followDistance)
        .Field("followHeight", &SpeedControl::followHeight);
    // Just the line and the dimensions are published. The stretches computed from `points` are a
    // cache that compares itself with `points` on each use, so a changed field takes effect at the
    // next query without a notification.
    engine::TypeBuilder<TunnelBore>("TunnelBore")
        .Field("points", &TunnelBore::points)
        .Field("halfWidth", &TunnelBore::halfWidth)
        .Field("height", &TunnelBore::height)
        .Field("hillWidth", &TunnelBore::hillWidth)
        .Field("hillHeight", &TunnelBore::hillHeight)
        .Field("portalDepth", &TunnelBore::portalDepth);
    // Both fields are read once, in BoreGroundCut::Awake, so they must hold their values before
    // the component wakes; a later change does not cut the mesh again.
    engine::TypeBuilder<BoreGroundCut>("BoreGroundCut")
        .Field("bores", &BoreGroundCut::bores)
        .Field("floor", &BoreGroundCut::floor);
}

}  // namespace Korvane::Track
