// Inside the device module (and its tests): the interface facts reachability is judged from.
#pragma once

#include <string>
#include <vector>

#include "engine/device/device.h"

namespace engine::device_detail {

struct InterfaceInfo {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    // Addresses of the interface, as text ("192.0.2.2", "fe80::1"); empty when it has none.
    std::vector<std::string> addresses;
};

// The machine's interfaces (getifaddrs).
std::vector<InterfaceInfo> ReadInterfaces();
// Reachable when one interface is up, running, not a loopback and holds a routable address; a
// mobile data interface (wwan*, rmnet*, ccmni*) counts as the carrier network.
NetworkReachability Classify(const std::vector<InterfaceInfo>& interfaces);
// True for addresses that reach beyond the link: not loopback, not link-local, not unspecified.
bool RoutableAddress(const std::string& address);

}  // namespace engine::device_detail
