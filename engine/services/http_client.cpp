// The HTTP module: requests through cpp-httplib, the address split into its origin and path,
// redirects not followed (a configured address is the address), every failure turned into a line
// naming the address. http.cpp opens it on the first request.
#include <httplib.h>

#include "http.h"

namespace engine::http {

namespace {

// Cuts the address at the first slash after the host, since the client is made from the origin and
// each request takes the path. Without such a slash the path is "/".
bool Split(const std::string& url, std::string& origin, std::string& path, std::string& error) {
    size_t scheme = url.find("://");
    // The whole part before "://" must equal http or https, in lower case; a longer word that
    // merely starts with http is refused.
    if (scheme == std::string::npos || (url.compare(0, scheme, "http") != 0 && url.compare(0, scheme, "https") != 0)) {
        error = url + " is not an http:// or https:// address";
        return false;
    }
    size_t slash = url.find('/', scheme + 3);
    origin = slash == std::string::npos ? url : url.substr(0, slash);
    path = slash == std::string::npos ? "/" : url.substr(slash);
    // Catches an empty host: with http and three slashes in a row, scheme is 4 and the slash is
    // found at 7, so the origin is 7 characters long and holds no name.
    if (origin.size() <= scheme + 3) {
        error = url + " names no host";
        return false;
    }
    return true;
}

std::string Describe(httplib::Error e) {
    switch (e) {
        case httplib::Error::Connection: return "Connection refused or unreachable (Connection)";
        case httplib::Error::ConnectionTimeout: return "no connection in time (ConnectionTimeout)";
        case httplib::Error::Read: return "no complete answer in time (Read)";
        default: return httplib::to_string(e);
    }
}

// Fills r for one request, with send choosing the verb. r.ok stays false unless the last line is
// reached, so r must arrive freshly reset.
template <class F>
void Request(const std::string& url, int timeoutMs, F&& send, Result& r) {
    std::string origin, path;
    if (!Split(url, origin, path, r.error)) return;
    httplib::Client client(origin);
    if (!client.is_valid()) {
        r.error = url + ": cannot make a client for " + origin;
        return;
    }
    // Splits the limit into seconds and microseconds: 2500 ms becomes 2 and 500000. Connecting,
    // reading and writing each get the full limit, so a request can last longer than timeoutMs.
    time_t sec = timeoutMs / 1000;
    time_t usec = static_cast<time_t>(timeoutMs % 1000) * 1000;
    client.set_connection_timeout(sec, usec);
    client.set_read_timeout(sec, usec);
    client.set_write_timeout(sec, usec);
    client.set_follow_location(false);
    httplib::Result res = send(client, path);
    if (!res) {
        r.error = url + ": " + Describe(res.error());
        return;
    }
    // Status and body are kept even for an error status, so the caller can see what the server
    // answered. A redirect counts as an error too, being outside 200 to 299.
    r.status = res->status;
    r.body = res->body;
    if (res->status < 200 || res->status >= 300) {
        r.error = url + ": HTTP status " + std::to_string(res->status);
        return;
    }
    r.ok = true;
}

}  // namespace

}  // namespace engine::http

// The module's one entry: `method` "GET" or "POST" (with `body` as JSON).
extern "C" __attribute__((visibility("default"))) void KorvaneHttpSend(const char* method, const std::string& url,
                                                                       const std::string& body, int timeoutMs,
                                                                       engine::http::Result& out) {
    using engine::http::Request;
    // Clears whatever a reused result still held.
    out = engine::http::Result{};
    // Any method other than POST is sent as GET, and its body is ignored.
    if (std::string(method) == "POST") {
        Request(
            url, timeoutMs,
            [&body](httplib::Client& c, const std::string& path) { return c.Post(path, body, "application/json"); },
            out);
    } else {
        Request(
            url, timeoutMs, [](httplib::Client& c, const std::string& path) { return c.Get(path); }, out);
    }
}
