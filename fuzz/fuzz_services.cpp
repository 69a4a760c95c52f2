// Fuzzes the two files the services read from outside: the services settings (services.json in the
// data directory, a tester's file) and a remote configuration document as a server sends it. Both must
// turn any text into values or a named error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/core.h"
#include "engine/services/game_services.h"
#include "engine/services/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    engine::ServiceSettings s = engine::ServiceSettings::FromJsonText(text, "services.json", &error);
    // Whatever was read stays inside the ranges the services rely on.
    if (s.fillRate < 0.0 || s.fillRate > 1.0 || s.remoteTimeoutMs < 1 || s.analyticsBatchSize < 1) __builtin_trap();
    engine::Json config;
    std::string configError;
    if (engine::GameServices::ParseConfig(text, config, configError) && !config.is_object()) __builtin_trap();
    return 0;
}
