// How scene files write the core's own field types: references to objects and components, vectors,
// colours and rotations.
#pragma once

#include <string>
#include <type_traits>
#include <typeindex>

#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/reflect/reflect.h"

namespace engine {

// Scene files refer to objects by id: {"ref": "id"} or, for a component, {"ref": "id"} naming an object
// that carries it. A null value (or a missing field) leaves the handle empty.
template <class T>
struct FieldCodec<Handle<T>> {
    static std::string Name() {
        if constexpr (std::is_same_v<T, GameObject>) return "reference to an object";
        else if constexpr (std::is_same_v<T, Transform>) return "reference to an object (its transform)";
        else return "reference to an object with a component";
    }
    static std::string RequiredComponent();
    static std::string Check(const Json& j, const CheckContext& ctx, const std::string&) {
        if (j.is_null()) return "";
        if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
            return "a reference {\"ref\": \"object id\"}";
        std::string comp = RequiredComponent();
        if (!ctx.HasObject(j["ref"].get<std::string>(), comp))
            return comp.empty()
                       ? "a reference to an object id declared in this file, not \"" + j["ref"].get<std::string>() +
                             "\""
                       : "a reference to an object carrying " + comp + ", not \"" + j["ref"].get<std::string>() + "\"";
        return "";
    }
    static void Read(const Json& j, Handle<T>& v, const ReadContext& ctx) {
        v.Reset();
        if (j.is_null()) return;
        GameObject* g = ctx.ResolveObject(j["ref"].get<std::string>());
        if (!g) return;
        if constexpr (std::is_same_v<T, GameObject>) v = Handle<T>(g);
        else if constexpr (std::is_same_v<T, Transform>) v = Handle<T>(&g->transform());
        else v = Handle<T>(g->GetComponent<T>());
    }
    static Json Write(const Handle<T>& v) {
        T* p = v.Get();
        if (!p) return nullptr;
        GameObject* g;
        if constexpr (std::is_same_v<T, GameObject>) g = p;
        else g = &p->gameObject();
        if (const WriteContext* w = WriteContext::Current()) return Json{{"ref", w->ObjectId(*g)}};
        return Json{{"object", g->name()}};
    }
};

template <class T>
std::string FieldCodec<Handle<T>>::RequiredComponent() {
    if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>) {
        return "";
    } else {
        const TypeInfo* t = Registry::Get().Find(std::type_index(typeid(T)));
        return t ? t->name : std::string("?");
    }
}

template <>
struct FieldCodec<Vec2> {
    static std::string Name() { return "[x, y]"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&);
    static void Read(const Json& j, Vec2& v, const ReadContext&);
    static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static std::string Name() { return "[x, y, z]"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&);
    static void Read(const Json& j, Vec3& v, const ReadContext&);
    static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
// Colours and other 4-vectors: [r, g, b, a] (a may be left out and reads as 1).
template <>
struct FieldCodec<Vec4> {
    static std::string Name() { return "[x, y, z, w]"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&);
    static void Read(const Json& j, Vec4& v, const ReadContext&);
    static Json Write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations in scene files: Euler degrees [x, y, z] or a quaternion {"x":..,"y":..,"z":..,"w":..}.
template <>
struct FieldCodec<Quat> {
    static std::string Name() { return "Euler degrees [x, y, z] or {x, y, z, w}"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&);
    static void Read(const Json& j, Quat& v, const ReadContext&);
    static Json Write(const Quat& v) { return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}}; }
};

}  // namespace engine
