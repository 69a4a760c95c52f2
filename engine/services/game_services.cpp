// Game services. The network work runs on the network worker; every completion comes back on the
// main thread, where the state and the configuration live.
#include "engine/services/game_services.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/core.h"
#include "engine/services/dispatcher.h"
#include "engine/services/settings.h"
#include "engine/services/worker.h"
#include "http.h"
#include "ids.h"

namespace engine {

namespace {

// Signs the player in with an id kept on disk, and fetches key-value configuration from a URL or a
// local file with a cache of the last good values behind it. Each request does its file and
// network work on the worker, then posts a completion that changes the state, player id or
// configuration on the main thread. Those completions first test a weak pointer tied to the
// object's life and do nothing once it has gone. A successful fetch replaces the whole
// configuration, tells the listeners and only then calls the requester. Lookups read the
// configuration last applied.
constexpr const char* kLocalConfig = "remote_config.json";
constexpr const char* kCache = "remote_config.cache.json";
constexpr const char* kPlayer = "player_id";

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// The text goes to a neighbouring file that is then renamed over the target, so a failed write
// leaves the old contents in place. The stream must be closed before the rename, hence the inner
// scope.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << text;
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

GameServices::GameServices(const std::string& dataDir, const ServiceSettings& settings,
                           MainThreadDispatcher& dispatcher, Worker& worker)
    : dataDir_(dataDir),
      url_(settings.remoteConfigUrl),
      timeoutMs_(settings.remoteTimeoutMs),
      offline_(settings.offline),
      dispatcher_(dispatcher),
      worker_(worker) {}

GameServices::~GameServices() { *alive_ = false; }

void GameServices::InitializeAsync(ServiceDone done) {
    // Once initialised, a repeated call only queues its callback. A call made while the first is
    // still under way starts another round, and both callbacks run.
    if (state_ == ServicesState::Initialized) {
        dispatcher_.Post([done] {
            if (done) done(std::nullopt);
        });
        return;
    }
    state_ = ServicesState::Initializing;
    std::weak_ptr<bool> alive = alive_;
    MainThreadDispatcher* d = &dispatcher_;
    worker_.Post([this, alive, d, done] {
        d->Post([this, alive, done] {
            // The completion may wait in the queue after the object was destroyed; without this
            // test it would write to freed memory.
            if (!alive.lock()) return;
            state_ = ServicesState::Initialized;
            if (done) done(std::nullopt);
        });
    });
}

void GameServices::SignInAnonymouslyAsync(ServiceDone done) {
    std::weak_ptr<bool> alive = alive_;
    std::string dir = dataDir_;
    bool offline = offline_;
    MainThreadDispatcher* d = &dispatcher_;
    worker_.Post([this, alive, d, dir, offline, done] {
        ServiceError error;
        std::string id;
        if (offline) {
            error = "Anonymous sign-in needs the network (the services settings say offline)";
        } else {
            std::string path = dir.empty() ? "" : dir + "/" + kPlayer;
            // A kept id counts only if it is exactly 32 characters long. The file is read whole,
            // so an id followed by a newline has 33 and is replaced by a new one. Without a data
            // directory each sign-in draws a fresh id.
            if (path.empty() || !ReadFile(path, id) || id.size() != 32) {
                id = RandomId();
                if (!path.empty() && !WriteFileAtomically(path, id))
                    Log::Warning("Cannot keep the player id in " + path + "; this run signs in with a new one");
            }
        }
        d->Post([this, alive, done, error, id] {
            if (!alive.lock()) return;
            // A failed sign-in leaves an earlier sign-in and its player id as they were.
            if (!error) {
                signedIn_ = true;
                playerId_ = id;
            }
            if (done) done(error);
        });
    });
}

int GameServices::SubscribeFetchCompleted(std::function<void(ConfigOrigin)> listener) {
    int id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

// Erasing an unknown or already removed id does nothing.
void GameServices::UnsubscribeFetchCompleted(int id) { listeners_.erase(id); }

// Accepts either a plain object of keys and values or one that wraps it as configs.settings. Both
// {"a":1} and {"configs":{"settings":{"a":1}}} give {"a":1}. On failure the output is left
// untouched and the error holds the end of a sentence that the caller completes.
bool GameServices::ParseConfig(const std::string& text, Json& out, std::string& error) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return false;
    }
    if (j.is_object() && j.contains("configs") && j["configs"].is_object() && j["configs"].contains("settings"))
        j = j["configs"]["settings"];
    // Checked after unwrapping, so a settings value that is, say, an array is refused as well.
    if (!j.is_object()) {
        error = "not a JSON object of keys and values";
        return false;
    }
    out = std::move(j);
    return true;
}

ServiceError GameServices::FetchText(std::string& text) const {
    // Without a URL the local file plays the server, and the offline setting is not consulted.
    if (url_.empty()) {
        std::string path = dataDir_ + "/" + kLocalConfig;
        // A missing file counts as a successful fetch of nothing: it empties the configuration and
        // does not fall back to the cache.
        if (!ReadFile(path, text)) text = "{}";  // a server with nothing set
        return std::nullopt;
    }
    if (offline_) return "Remote configuration " + url_ + ": no network (the services settings say offline)";
    http::Result r = http::Get(url_, timeoutMs_);
    if (!r.ok) return "Remote configuration " + r.error;
    text = r.body;
    return std::nullopt;
}

void GameServices::FetchConfigsAsync(ServiceDone done) {
    std::weak_ptr<bool> alive = alive_;
    MainThreadDispatcher* d = &dispatcher_;
    worker_.Post([this, alive, d, done] {
        std::string text;
        ServiceError error = FetchText(text);
        Json config;
        ConfigOrigin origin = ConfigOrigin::Remote;
        std::string source = url_.empty() ? dataDir_ + "/" + kLocalConfig : url_;
        if (!error) {
            std::string why;
            if (!ParseConfig(text, config, why)) error = "Remote configuration from " + source + " is " + why;
        }
        std::string cachePath = dataDir_ + "/" + kCache;
        std::string fallback;
        if (!error) {
            // What is cached is the unwrapped object, and only after it parsed, so a bad response
            // never replaces the last good values. A failed cache write does not fail the fetch.
            if (!dataDir_.empty() && !WriteFileAtomically(cachePath, config.dump()))
                Log::Warning("Cannot cache the remote configuration in " + cachePath);
        } else {
            std::string cached, why;
            if (!dataDir_.empty() && ReadFile(cachePath, cached) && ParseConfig(cached, config, why)) {
                fallback = *error + "; using the last good values from " + cachePath;
                // Clearing the error turns the fetch into a success for the requester; the Cached
                // origin and the logged message are what show that the values are old. If the
                // cache is unusable too, the error stands and the current configuration is kept.
                error.reset();
                origin = ConfigOrigin::Cached;
            }
        }
        d->Post([this, alive, done, error, config, origin, fallback] {
            if (!alive.lock()) return;
            if (!fallback.empty()) Log::Error(fallback);
            if (!error) ApplyFetched(config, origin);
            if (done) done(error);
        });
    });
}

void GameServices::ApplyFetched(const Json& config, ConfigOrigin origin) {
    // Set before the listeners run, so that they already read the new values.
    config_ = config;
    origin_ = origin;
    // Listeners may subscribe or unsubscribe while being called, which would upset iteration over
    // the live map, so a copy is walked. The lookup in the live map skips one that was removed
    // during this round; one added during it waits for the next fetch.
    auto listeners = listeners_;
    for (auto& [id, l] : listeners)
        if (listeners_.count(id) && l) l(origin);
}

bool GameServices::HasKey(const std::string& key) const { return config_.is_object() && config_.contains(key); }

bool GameServices::GetBool(const std::string& key, bool fallback) const {
    // The lookup below needs this test: on a constant JSON object, operator[] must not be given a
    // missing key.
    if (!HasKey(key)) return fallback;
    const Json& v = config_[key];
    if (v.is_boolean()) return v.get<bool>();
    // Any number other than zero is true, so 2 and 0.5 both are.
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        // The match is exact and case-sensitive: "True" or "yes" gives the fallback, as do null,
        // arrays and objects.
        if (s == "true" || s == "1") return true;
        if (s == "false" || s == "0") return false;
    }
    return fallback;
}

}  // namespace engine
