#ifndef KORVANE_INTERNAL_ENGINE_SERVICES
#error "engine/services/internal/ is private to engine_services; include engine/services/services.h"
#endif
// HTTP(S) requests for the services (cpp-httplib), with timeouts on connecting and reading.
#pragma once

#include <string>

namespace engine::http {

struct Result {
    bool ok = false;
    int status = 0;
    std::string body;
    std::string error;  // when !ok: what went wrong, naming the address
};

Result Get(const std::string& url, int timeoutMs);
Result PostJson(const std::string& url, const std::string& body, int timeoutMs);

}  // namespace engine::http
