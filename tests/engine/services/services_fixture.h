// Services in a scratch data directory, with settings written for the test, and helpers that let
// the worker's latency pass (waiting for the worker, never sleeping on a guess).
#pragma once

#include <gtest/gtest.h>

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
