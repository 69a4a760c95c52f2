// The facade seam: registration of the one facade and the scene-file names of ad positions.
#include "game/ads/ad_wrapper.h"

using namespace engine;

const std::vector<std::string>& AdPositionNames() {
    static const std::vector<std::string> names{"Top",        "Bottom",      "TopLeft", "TopRight",
                                                "BottomLeft", "BottomRight", "Center"};
    return names;
}

AD_Wrapper* AD_Wrapper::Live() {
    AD_Wrapper* w = instance.Get();
    return w && !w->destroyed() ? w : nullptr;
}

bool AD_Wrapper::RegisterInstance() {
    AD_Wrapper* current = Live();
    if (current && current != this) return false;
    instance = Handle<AD_Wrapper>(this);
    return true;
}

std::string FieldCodec<AdPosition>::Name() {
    std::string n;
    for (const auto& s : AdPositionNames()) n += (n.empty() ? "" : " | ") + s;
    return n;
}

std::string FieldCodec<AdPosition>::Check(const Json& j, const CheckContext&, const std::string&) {
    const auto& names = AdPositionNames();
    if (j.is_string())
        for (const auto& s : names)
            if (s == j.get<std::string>()) return "";
    if (j.is_number_integer() && j.get<long long>() >= 0 && j.get<long long>() < static_cast<long long>(names.size()))
        return "";
    return "an ad position: one of " + Name() + " (or its number 0.." + std::to_string(names.size() - 1) + ")";
}

void FieldCodec<AdPosition>::Read(const Json& j, AdPosition& v, const ReadContext&) {
    const auto& names = AdPositionNames();
    if (j.is_number_integer()) {
        v = static_cast<AdPosition>(j.get<int>());
        return;
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == j.get<std::string>()) v = static_cast<AdPosition>(i);
}

Json FieldCodec<AdPosition>::Write(const AdPosition& v) { return AdPositionNames()[static_cast<size_t>(v)]; }
