// The requests themselves are made by a module of our own (http_client.cpp), opened on the first
// one: cpp-httplib starts OpenSSL when it is loaded, which touches about 3 MB of libcrypto, and a run
// with no address configured makes no request at all.
#include "http.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

namespace engine::http {

namespace {

using SendFn = void (*)(const char* method, const std::string& url, const std::string& body, int timeoutMs,
                        Result& out);

// The module beside the program first (a game moved as a folder), then where the build put it.
std::string BesideProgram() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string exe(buf, size_t(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1) + KORVANE_HTTP_MODULE_NAME;
}

SendFn Sender(std::string& error) {
    static std::once_flag once;
    static SendFn send = nullptr;
    static std::string why;
    std::call_once(once, [] {
        auto note = [](const std::string& line) { why += (why.empty() ? "" : "; ") + line; };
        for (const std::string& path : {BesideProgram(), std::string(KORVANE_HTTP_MODULE)}) {
            if (path.empty()) continue;
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept open for the run
            if (!module) {
                note(dlerror());
                continue;
            }
            send = reinterpret_cast<SendFn>(dlsym(module, "KorvaneHttpSend"));
            if (send) return;
            note(path + " has no KorvaneHttpSend");
        }
    });
    if (!send) error = "cannot load the HTTP module " KORVANE_HTTP_MODULE_NAME ": " + why;
    return send;
}

Result Send(const char* method, const std::string& url, const std::string& body, int timeoutMs) {
    Result r;
    std::string error;
    SendFn send = Sender(error);
    if (!send) {
        r.error = url + ": " + error;
        return r;
    }
    send(method, url, body, timeoutMs, r);
    return r;
}

}  // namespace

Result Get(const std::string& url, int timeoutMs) { return Send("GET", url, {}, timeoutMs); }

Result PostJson(const std::string& url, const std::string& body, int timeoutMs) {
    return Send("POST", url, body, timeoutMs);
}

}  // namespace engine::http
