// Network reachability from the machine's own interfaces: no probe traffic, so it answers at once
// and the same way offline, in a sandbox and on a phone.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdint>
#include <map>

#include "network_interfaces.h"

namespace engine::device_detail {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Mobile data interfaces by the names Linux and Android give them.
bool CarrierInterface(const std::string& name) {
    return StartsWith(name, "wwan") || StartsWith(name, "rmnet") || StartsWith(name, "ccmni") ||
           StartsWith(name, "pdp") || StartsWith(name, "ppp");
}

}  // namespace

std::vector<InterfaceInfo> ReadInterfaces() {
    std::vector<InterfaceInfo> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    std::map<std::string, size_t> byName;
    for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_name) continue;
        std::string name = ifa->ifa_name;
        auto [it, fresh] = byName.emplace(name, out.size());
        if (fresh) {
            InterfaceInfo info;
            info.name = name;
            info.up = (ifa->ifa_flags & IFF_UP) != 0;
            info.running = (ifa->ifa_flags & IFF_RUNNING) != 0;
            info.loopback = (ifa->ifa_flags & IFF_LOOPBACK) != 0;
            out.push_back(std::move(info));
        }
        if (!ifa->ifa_addr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (ifa->ifa_addr->sa_family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(ifa->ifa_addr);
            if (!inet_ntop(AF_INET, &a->sin_addr, text, sizeof text)) continue;
        } else if (ifa->ifa_addr->sa_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(ifa->ifa_addr);
            if (!inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text)) continue;
        } else {
            continue;
        }
        out[it->second].addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

bool RoutableAddress(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        std::uint32_t a = ntohl(v4.s_addr);
        if (a == 0) return false;                             // 0.0.0.0
        if ((a >> 24) == 127) return false;                   // loopback
        if ((a >> 16) == ((169u << 8) | 254u)) return false;  // link-local
        return true;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6)) return false;
        return true;
    }
    return false;
}

NetworkReachability Classify(const std::vector<InterfaceInfo>& interfaces) {
    bool lan = false, carrier = false;
    for (const auto& i : interfaces) {
        if (!i.up || !i.running || i.loopback) continue;
        bool routable = false;
        for (const auto& a : i.addresses) routable = routable || RoutableAddress(a);
        if (!routable) continue;
        if (CarrierInterface(i.name)) carrier = true;
        else lan = true;
    }
    // A phone on Wi-Fi with its data link up as well is on the local network, as phones report it.
    if (lan) return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (carrier) return NetworkReachability::ReachableViaCarrierDataNetwork;
    return NetworkReachability::NotReachable;
}

}  // namespace engine::device_detail
