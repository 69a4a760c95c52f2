#ifndef KORVANE_INTERNAL_ENGINE_SERVICES
#error "engine/services/internal/ is private to engine_services; include engine/services/services.h"
#endif
// Random anonymous ids (no device or personal data goes into them).
#pragma once

#include <random>
#include <string>

namespace engine {

inline std::string RandomId() {
    std::random_device rd;
    std::string out;
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) out += hex[rd() % 16];
    return out;
}

}  // namespace engine
