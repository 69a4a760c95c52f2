// The analytics service: named events kept in SQLite (analytics.db in the data directory) with an
// anonymous install id and no personal data; batches are uploaded over HTTP only when an endpoint is
// set in the services settings.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class MainThreadDispatcher;
class Worker;
struct ServiceSettings;

enum class DependencyStatus { Available = 0, UnavailableOther };

struct AnalyticsEvent {
    long long id = 0;
    std::string name;
    std::string installId;
    long long time = 0;  // seconds since 1970
    bool uploaded = false;
};

class Analytics {
public:
    static constexpr const char* kFileName = "analytics.db";

    Analytics(const std::string& dataDir, const ServiceSettings& settings, MainThreadDispatcher& dispatcher,
              Worker& worker);
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Checks the event store on the worker thread; `done` runs on the main thread.
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
    // Names are letters, digits and underscores, up to 40 characters; others are refused (logged).
    bool LogEvent(const std::string& name);
    std::vector<AnalyticsEvent> Events() const;
    const std::string& installId() const { return installId_; }
    // Sends the events not yet uploaded to the endpoint in batches; `done` (main thread) gets how
    // many were accepted, or -1 with the error. Without an endpoint nothing is sent.
    void UploadAsync(std::function<void(int sent, std::string error)> done);

    struct Db;

private:
    std::string installId_;
    std::string url_;
    int batch_;
    MainThreadDispatcher& dispatcher_;
    Worker& worker_;
    std::shared_ptr<Db> db_;
};

}  // namespace engine
