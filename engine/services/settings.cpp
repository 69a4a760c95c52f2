// Reading services.json: each value checked on its own, so one bad value is named and the rest apply.
#include "engine/services/settings.h"

#include <fstream>
#include <sstream>

#include "engine/reflect/reflect.h"

namespace engine {

namespace {

// Turns the text of a settings file into a ServiceSettings that starts out with its defaults. Load
// reads the file and passes the text to FromJsonText, which sends each known key through a checker
// for its kind; the checker either writes the field or leaves it alone and adds a message.
// Messages are appended to the caller's string with "; " between them, so text already there is
// kept, and a null pointer drops them.
void Note(std::string* error, const std::string& source, const std::string& what) {
    if (!error) return;
    if (!error->empty()) *error += "; ";
    *error += source + ": " + what;
}

}  // namespace

ServiceSettings ServiceSettings::FromJsonText(const std::string& text, const std::string& source, std::string* error) {
    ServiceSettings s;
    // The last argument turns exceptions off: bad text comes back as a discarded value, tested
    // next.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Note(error, source, "not a JSON object; the defaults stand");
        return s;
    }
    auto number = [&](const char* key, double lo, double hi, auto& out) {
        if (!j.contains(key)) return;
        const Json& v = j[key];
        // The kind is tested first because get<double> throws on a string. Both limits are
        // allowed: a fillRate of 1.0 passes, 1.01 is reported.
        if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi) {
            Note(error, source,
                 std::string("\"") + key + "\" must be a number from " + std::to_string(lo) + " to " +
                     std::to_string(hi));
            return;
        }
        // The cast follows the field's own type, so whole-number fields drop the fraction: a
        // latencyMs of 99.9 becomes 99.
        out = static_cast<std::remove_reference_t<decltype(out)>>(v.get<double>());
    };
    auto flag = [&](const char* key, bool& out) {
        if (!j.contains(key)) return;
        if (!j[key].is_boolean()) {
            Note(error, source, std::string("\"") + key + "\" must be true or false");
            return;
        }
        out = j[key].get<bool>();
    };
    auto text_ = [&](const char* key, std::string& out) {
        if (!j.contains(key)) return;
        if (!j[key].is_string()) {
            Note(error, source, std::string("\"") + key + "\" must be a string");
            return;
        }
        out = j[key].get<std::string>();
    };
    number("fillRate", 0.0, 1.0, s.fillRate);
    number("latencyMs", 0, 60000, s.latencyMs);
    flag("failLoads", s.failLoads);
    flag("failShows", s.failShows);
    flag("offline", s.offline);
    // The upper limit is the largest 32-bit unsigned value, which keeps the cast in range.
    number("seed", 0, 4294967295.0, s.seed);
    number("interstitialCloseSeconds", 0, 30, s.interstitialCloseSeconds);
    number("rewardedSeconds", 0.1, 60, s.rewardedSeconds);
    text_("geography", s.geography);
    flag("consentUpdateFails", s.consentUpdateFails);
    flag("consentFormFails", s.consentFormFails);
    text_("remoteConfigUrl", s.remoteConfigUrl);
    number("remoteTimeoutMs", 1, 60000, s.remoteTimeoutMs);
    text_("analyticsUploadUrl", s.analyticsUploadUrl);
    number("analyticsBatchSize", 1, 10000, s.analyticsBatchSize);
    // rfind from position 0 can match only at the start, which makes it a prefix test. It is
    // case-sensitive, and an empty address passes as a valid choice.
    for (std::string* url : {&s.remoteConfigUrl, &s.analyticsUploadUrl})
        if (!url->empty() && url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0) {
            Note(error, source, "\"" + *url + "\" is not an http:// or https:// address; ignored");
            url->clear();
        }
    return s;
}

ServiceSettings ServiceSettings::Load(const std::string& dataDir, std::string* error) {
    std::string path = dataDir + "/" + kFileName;
    std::ifstream in(path);
    // A file that cannot be opened leaves `error` untouched.
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return FromJsonText(ss.str(), path, error);
}

}  // namespace engine
