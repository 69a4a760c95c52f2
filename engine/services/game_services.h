// Game services: the platform's start, anonymous sign-in (a stored random player id) and remote
// configuration, fetched over HTTP(S) from the URL in the services settings, or read from
// remote_config.json in the data directory when no URL is set. The last good values are cached
// (remote_config.cache.json) and stand in when a fetch fails.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/reflect/reflect.h"

namespace engine {

class MainThreadDispatcher;
class Worker;
struct ServiceSettings;

enum class ServicesState { Uninitialized = 0, Initializing, Initialized };
enum class ConfigOrigin { Default = 0, Cached, Remote };

// The result of a failed step.
using ServiceError = std::optional<std::string>;
using ServiceDone = std::function<void(ServiceError)>;

class GameServices {
public:
    GameServices(const std::string& dataDir, const ServiceSettings& settings, MainThreadDispatcher& dispatcher,
                 Worker& worker);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // ---- the platform
    ServicesState state() const { return state_; }
    void InitializeAsync(ServiceDone done);

    // ---- authentication
    bool isSignedIn() const { return signedIn_; }
    const std::string& playerId() const { return playerId_; }
    void SignInAnonymouslyAsync(ServiceDone done);

    // ---- remote configuration
    // Fetch completion listeners run on the main thread with the origin of the values.
    int SubscribeFetchCompleted(std::function<void(ConfigOrigin)> listener);
    void UnsubscribeFetchCompleted(int id);
    // Fetches on the worker thread. On success (or when the fetch fails but cached values exist) the
    // app configuration is replaced and the listeners run; `done` then gets no error. A failure
    // without a cache leaves the configuration as it was and reports the error.
    void FetchConfigsAsync(ServiceDone done);
    bool HasKey(const std::string& key) const;
    // The key read as a boolean: true/false, numbers (non-zero is true) and "true"/"false"/"1"/"0";
    // anything else (or absent) gives `fallback`.
    bool GetBool(const std::string& key, bool fallback = false) const;
    ConfigOrigin origin() const { return origin_; }

    // Parses a remote configuration document: a JSON object of keys and values (or {"configs":
    // {"settings": {...}}} as services wrap it). False with `error` for anything else.
    static bool ParseConfig(const std::string& text, Json& out, std::string& error);

private:
    ServiceError FetchText(std::string& text) const;
    void ApplyFetched(const Json& config, ConfigOrigin origin);

    std::string dataDir_;
    std::string url_;
    int timeoutMs_;
    bool offline_;
    MainThreadDispatcher& dispatcher_;
    Worker& worker_;
    ServicesState state_ = ServicesState::Uninitialized;
    bool signedIn_ = false;
    std::string playerId_;
    Json config_ = Json::object();
    ConfigOrigin origin_ = ConfigOrigin::Default;
    int nextListener_ = 1;
    std::map<int, std::function<void(ConfigOrigin)>> listeners_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
