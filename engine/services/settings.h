// The services settings: a JSON file "services.json" in the data directory that sets how the house
// services behave, so a tester can try every path (no fill, slow loads, failures, offline, a remote
// configuration server, an analytics endpoint).
#pragma once

#include <string>

namespace engine {

struct ServiceSettings {
    static constexpr const char* kFileName = "services.json";

    double fillRate = 1.0;                  // share of ad loads that find an ad, 0..1
    int latencyMs = 250;                    // how long a load takes on the worker thread
    bool failLoads = false;                 // every ad load reports an error
    bool failShows = false;                 // every full-screen show reports an error
    bool offline = false;                   // no network for any service
    unsigned seed = 1;                      // of the fill draw, so runs repeat
    double interstitialCloseSeconds = 2.0;  // before an interstitial's close button shows
    double rewardedSeconds = 5.0;           // a rewarded ad's length; the reward needs all of it
    std::string geography;                  // "EEA" makes the consent form required without a debug request
    bool consentUpdateFails = false;
    bool consentFormFails = false;
    std::string remoteConfigUrl;  // empty: remote_config.json in the data directory
    int remoteTimeoutMs = 3000;
    std::string analyticsUploadUrl;  // empty: events stay on the device
    int analyticsBatchSize = 50;

    // Reads `dataDir`/services.json. A missing file gives the defaults. A file that is not JSON, or a
    // value of the wrong kind or out of range, is reported in `error` (naming the file and the key)
    // and that value keeps its default; the rest of the file still applies.
    static ServiceSettings Load(const std::string& dataDir, std::string* error);
    static ServiceSettings FromJsonText(const std::string& text, const std::string& source, std::string* error);
};

}  // namespace engine
