// How track values read from and write to scene files: shared poses and drive records as JSON
// objects (null for none), cart callbacks as the engine's wired calls.
#pragma once

#include "game/track/simple_transform.h"
#include "game/track/track.h"

namespace Korvane::Track::detail {

// A shared record: null or an object of its registered fields (missing fields keep defaults).
template <class T, class Rec>
struct RefCodec {
    static std::string Name() { return Rec::Name() + " or null"; }
    static std::string Check(const engine::Json& j, const engine::CheckContext& ctx, const std::string& path) {
        if (j.is_null()) return "";
        return Rec::Check(j, ctx, path);
    }
    static void Read(const engine::Json& j, std::shared_ptr<T>& v, const engine::ReadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        // A fresh instance: the default one may be shared with other owners.
        auto fresh = v ? std::make_shared<T>(*v) : std::make_shared<T>();
        Rec::Read(j, *fresh, ctx);
        v = std::move(fresh);
    }
    static engine::Json Write(const std::shared_ptr<T>& v) { return v ? Rec::Write(*v) : engine::Json(nullptr); }
};

struct PoseRecord {
    static std::string Name() { return "pose {\"position\": [x, y, z], \"rotation\": [x, y, z] or {x, y, z, w}}"; }
    static std::string Check(const engine::Json& j, const engine::CheckContext& ctx, const std::string& path);
    static void Read(const engine::Json& j, SimpleTransform& v, const engine::ReadContext& ctx);
    static engine::Json Write(const SimpleTransform& v);
};

}  // namespace Korvane::Track::detail

namespace engine {

template <>
struct FieldCodec<Korvane::Track::SimpleTransformRef>
    : Korvane::Track::detail::RefCodec<Korvane::Track::SimpleTransform, Korvane::Track::detail::PoseRecord> {};

template <>
struct FieldCodec<Korvane::Track::SpeedAndForceRef>
    : Korvane::Track::detail::RefCodec<Korvane::Track::SpeedAndForce, RecordCodec<Korvane::Track::SpeedAndForce>> {};

template <>
struct FieldCodec<Korvane::Track::TrackCartEvent> {
    static std::string Name() { return FieldCodec<Event>::Name(); }
    static std::string Check(const Json& j, const CheckContext& ctx, const std::string& path) {
        return FieldCodec<Event>::Check(j, ctx, path);
    }
    static void Read(const Json& j, Korvane::Track::TrackCartEvent& v, const ReadContext& ctx) {
        FieldCodec<Event>::Read(j, v.calls, ctx);
    }
    static Json Write(const Korvane::Track::TrackCartEvent& v) { return FieldCodec<Event>::Write(v.calls); }
};

}  // namespace engine
