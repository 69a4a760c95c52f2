// Services in a scratch data directory, with settings written for the test, and helpers that let
// the worker's latency pass (waiting for the worker, never sleeping on a guess).
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/core/core.h"
#include "engine/device/device.h"
#include "engine/services/services.h"
#include "tests/support/test_support.h"

namespace services_test {

using namespace engine;

class ServicesTest : public ::testing::Test {
protected:
    ServicesTest() { Device::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork); }
    ~ServicesTest() override {
        services.reset();
        Device::Reset();
    }

    Services& Make(ServiceSettings s = Quick()) {
        services = std::make_unique<Services>(dir.path(), s);
        return *services;
    }
    static ServiceSettings Quick() {
        ServiceSettings s;
        s.latencyMs = 0;
        return s;
    }
    // A port nobody listens on: bound, then closed.
    static int ClosedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream out(dir.File(name));
        out << text;
    }
    // Lets every queued worker job run and every posted main-thread action run, until both are quiet.
    void Settle(Worker& w) {
        for (int i = 0; i < 20; ++i) {
            w.Hurry();
            w.WaitIdle();
            if (services->dispatcher().RunPending() == 0 && services->dispatcher().pending() == 0) {
                w.WaitIdle();
                if (services->dispatcher().pending() == 0) return;
            }
        }
    }
    void SettleAds() { Settle(services->ads().worker()); }

    test::TempDir dir;
    Log::Capture log;
    std::unique_ptr<Services> services;
};

}  // namespace services_test
