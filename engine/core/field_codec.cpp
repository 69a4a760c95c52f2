// Scene-file codecs of vectors, colours and rotations.
#include "engine/core/core.h"

namespace engine {

namespace {
// Validates and reads vectors, colours and rotations stored as JSON. Each Check returns an empty
// string for an acceptable value or a description of the expected form, and the array forms share
// one test of length and of every element fitting a float. The Read functions index straight into
// the JSON, so Check has to pass first.
std::string CheckNumbers(const Json& j, size_t minN, size_t maxN, const char* what) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) return what;
    for (const auto& e : j)
        if (!JsonNumberFits<float>(e)) return what;
    return "";
}
}  // namespace

std::string FieldCodec<Vec2>::Check(const Json& j, const CheckContext&, const std::string&) {
    return CheckNumbers(j, 2, 2, "an array of two numbers [x, y]");
}
void FieldCodec<Vec2>::Read(const Json& j, Vec2& v, const ReadContext&) {
    v = Vec2(j[0].get<float>(), j[1].get<float>());
}

std::string FieldCodec<Vec3>::Check(const Json& j, const CheckContext&, const std::string&) {
    return CheckNumbers(j, 3, 3, "an array of three numbers [x, y, z]");
}
void FieldCodec<Vec3>::Read(const Json& j, Vec3& v, const ReadContext&) {
    v = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

std::string FieldCodec<Vec4>::Check(const Json& j, const CheckContext&, const std::string&) {
    return CheckNumbers(j, 3, 4, "an array of three or four numbers [r, g, b(, a)]");
}
void FieldCodec<Vec4>::Read(const Json& j, Vec4& v, const ReadContext&) {
    // Check lets three elements through, so the size is tested before j[3] is touched.
    v = Vec4(j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f);
}

std::string FieldCodec<Quat>::Check(const Json& j, const CheckContext&, const std::string&) {
    // An array is always Euler angles: [0, 0, 0, 1] is refused, not taken as a quaternion.
    if (j.is_array()) return CheckNumbers(j, 3, 3, "Euler degrees [x, y, z]");
    if (j.is_object()) {
        for (const char* k : {"x", "y", "z", "w"})
            if (!j.contains(k) || !JsonNumberFits<float>(j[k]))
                return "a quaternion {\"x\", \"y\", \"z\", \"w\"} of numbers";
        return "";
    }
    return "Euler degrees [x, y, z] or a quaternion {\"x\", \"y\", \"z\", \"w\"}";
}
// The object form is passed with w first and then normalised, so w = 2 with x, y and z at 0 reads
// as w = 1.
void FieldCodec<Quat>::Read(const Json& j, Quat& v, const ReadContext&) {
    if (j.is_array()) v = math::FromEuler(Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()));
    else v = math::Normalize(Quat(j["w"].get<float>(), j["x"].get<float>(), j["y"].get<float>(), j["z"].get<float>()));
}

}  // namespace engine
