// The flag table: one row per flag, the usage text is made from it.
#include "app/options.h"

#include <cstdlib>
#include <functional>

#include "engine/render/render.h"

namespace {

// One row of the table. ParseOptions finds it by name and uses arg to decide whether a value must
// be present; Usage prints the first three fields.
struct Flag {
    const char* name;
    const char* arg;  // nullptr: takes no value
    const char* help;
    // Stores the value and returns true, or returns false to reject it. A rejection that leaves
    // error empty gets the general "bad value" message from ParseOptions.
    std::function<bool(AppOptions&, const std::string& value, std::string& error)> apply;
};

// Accepts whole numbers from 0 to 1000000000, which fit an int, and leaves out untouched
// otherwise. "12x" and "-1" both fail, so the -1 that means no limit can only come from the
// default.
bool ToInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The empty string needs its own test: strtol stops at its terminator, so *end alone would let
    // it through as 0. Input too large for a long is clamped to the largest long, which the upper
    // bound rejects.
    if (s.empty() || *end || v < 0 || v > 1000000000L) return false;
    out = static_cast<int>(v);
    return true;
}

// Lower bound for --dt; the flag's help text repeats the number, so change both together.
constexpr float kMinFrameTime = 1.0e-4f;

// Like ToInt, but fractions and exponents are allowed: "1.5" and "1e3" pass. Writing the test as
// !(v >= 0.0) also rejects NaN, for which every ordered comparison is false, and the upper bound
// rejects infinity.
bool ToSeconds(const std::string& s, double& out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end || !(v >= 0.0) || v > 1e7) return false;
    out = v;
    return true;
}

// Built on the first call and shared afterwards by Usage and ParseOptions. The order of the rows
// is the order of the help text. In the switches without a value, the assignment itself yields the
// true that reports success.
const std::vector<Flag>& Flags() {
    static const std::vector<Flag> flags = {
        {"--headless", nullptr, "run without a window, at full speed with a fixed frame time",
         [](AppOptions& o, const std::string&, std::string&) { return o.headless = true; }},
        {"--scene", "NAME", "start in scene NAME (default: build index 0 of assets/scenes/build_list.json)",
         [](AppOptions& o, const std::string& v, std::string&) {
             o.scene = v;
             // An empty name is refused because an empty scene means "not given" to RunApp. The
             // other text flags below follow the same rule.
             return !v.empty();
         }},
        {"--frames", "N", "stop after N frames",
         [](AppOptions& o, const std::string& v, std::string&) { return ToInt(v, o.frames); }},
        {"--seconds", "S", "stop after S seconds of run time",
         [](AppOptions& o, const std::string& v, std::string&) { return ToSeconds(v, o.seconds); }},
        {"--dt", "S", "frame time of headless runs in seconds, 0.0001 to 1 (default 1/60)",
         [](AppOptions& o, const std::string& v, std::string&) {
             // Checked as the float the frame loop adds up: a frame time that rounds to nothing (or
             // next to nothing) would stop run time, and with it every limit and time-out.
             double d = 0;
             if (!ToSeconds(v, d)) return false;
             float f = static_cast<float>(d);
             // The negated range test keeps out every value not proven to be inside: 0 and 0.00005
             // fail the lower bound, 2 the upper, and o.dt keeps its earlier value.
             if (!(f >= kMinFrameTime && f <= 1.0f)) return false;
             o.dt = f;
             return true;
         }},
        {"--data-dir", "DIR", "keep saved data and logs in DIR",
         [](AppOptions& o, const std::string& v, std::string&) {
             o.dataDir = v;
             return !v.empty();
         }},
        {"--script", "FILE", "run the scenario script FILE (exit 1 on the first failed expectation)",
         [](AppOptions& o, const std::string& v, std::string&) {
             o.script = v;
             return !v.empty();
         }},
        {"--log-level", "L", "lowest level written to stderr and the log file: info, warning or error",
         [](AppOptions& o, const std::string& v, std::string&) { return engine::ParseLogLevel(v, o.logLevel); }},
        {"--window", "WxH", "window size in pixels (default 1280x720)",
         [](AppOptions& o, const std::string& v, std::string&) {
             // "1920x1080" splits at index 4 into "1920" and "1080". With "1920x" the right part
             // is empty and ToInt refuses it. ToInt accepts 0, so the sizes are also tested to be
             // positive.
             auto x = v.find('x');
             if (x == std::string::npos) return false;
             return ToInt(v.substr(0, x), o.windowWidth) && ToInt(v.substr(x + 1), o.windowHeight) &&
                    o.windowWidth > 0 && o.windowHeight > 0;
         }},
        {"--aa", "MODE", "anti-aliasing: auto (by the renderer), off, fxaa, msaa2 or msaa4 (default: the setting)",
         [](AppOptions& o, const std::string& v, std::string&) {
             // Parsed only to check the word. The text is what gets stored, so that empty can
             // still mean "not given, use the setting"; StartRender parses it again.
             engine::AntiAliasing aa;
             if (!engine::ParseAntiAliasing(v, aa)) return false;
             o.antiAliasing = v;
             return true;
         }},
        {"--render-scale", "S",
         "3D resolution as a share of the window: auto (by the renderer) or 0.25 to 1; the interface stays full size "
         "(default: the setting)",
         [](AppOptions& o, const std::string& v, std::string& err) {
             // The parsed number serves only as a check here too; the option keeps the text.
             float scale = 0.0f;
             if (!engine::ParseRenderScale(v, scale)) {
                 err = "bad value for --render-scale: \"" + v + "\" (auto, or a number from 0.25 to 1)";
                 return false;
             }
             o.renderScale = v;
             return true;
         }},
        {"--shadows", "Q", "sun shadows: auto (by the renderer), off, low or high (default: the setting)",
         [](AppOptions& o, const std::string& v, std::string& err) {
             engine::ShadowQuality q;
             if (!engine::ParseShadowQuality(v, q)) {
                 err = "bad value for --shadows: \"" + v + "\" (auto, off, low or high)";
                 return false;
             }
             o.shadows = v;
             return true;
         }},
        {"--fullscreen", nullptr, "full-screen window",
         [](AppOptions& o, const std::string&, std::string&) { return o.fullscreen = true; }},
        {"--offscreen", nullptr, "render without a window (EGL); use with --screenshot",
         [](AppOptions& o, const std::string&, std::string&) { return o.offscreen = true; }},
        {"--screenshot", "FILE", "write a PNG screenshot to FILE (at the time of the following --at)",
         [](AppOptions& o, const std::string& v, std::string&) {
             // Each use adds one picture, due at run time 0 until an --at changes it.
             o.screenshots.push_back({v, 0.0});
             return !v.empty();
         }},
        {"--at", "S", "run time in seconds of the preceding --screenshot",
         [](AppOptions& o, const std::string& v, std::string& err) {
             // This test also guards back() below, which must not be called on an empty vector.
             if (o.screenshots.empty()) {
                 err = "--at needs a --screenshot before it";
                 return false;
             }
             // Only the latest picture is changed: in "--screenshot a.png --at 5 --screenshot
             // b.png", a.png is due at 5 s and b.png at 0.
             return ToSeconds(v, o.screenshots.back().at);
         }},
        {"--screens", "DIR", "write a PNG into DIR shortly after each new screen (scene or menu page) appears",
         [](AppOptions& o, const std::string& v, std::string&) {
             o.screensDir = v;
             return !v.empty();
         }},
        {"--autopilot", nullptr, "play as a player would: menus, levels, results, until no playable level is left",
         [](AppOptions& o, const std::string&, std::string&) { return o.autopilot = true; }},
        {"--offline", nullptr, "play as if the device had no network (no ads, no remote values)",
         [](AppOptions& o, const std::string&, std::string&) { return o.offline = true; }},
        {"--help", nullptr, "show this text",
         [](AppOptions& o, const std::string&, std::string&) { return o.help = true; }},
    };
    return flags;
}

}  // namespace

std::string Usage() {
    std::string s = "Usage: korvane-rail [flags]\n\nFlags:\n";
    for (const auto& f : Flags()) {
        std::string left = std::string("  ") + f.name + (f.arg ? std::string(" ") + f.arg : "");
        // Help texts start at column 22. "  --headless" has 12 characters and gets 10 spaces; a
        // left part of 22 or more is followed by two spaces so the texts never touch.
        if (left.size() < 22) left.resize(22, ' ');
        else left += "  ";
        s += left + f.help + "\n";
    }
    s += "\nExit status: 0 done, 1 a scene or script failed, 2 bad flags.\n";
    return s;
}

// Works from left to right and writes into out as it goes, stopping at the first error, so after a
// failure out holds the flags before it. When a single-valued flag is repeated, the last one wins.
bool ParseOptions(int argc, char** argv, AppOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        bool inlineValue = false;
        // Splits "--flag=value" at the first equals sign only, so a value may contain more:
        // "--data-dir=/tmp/a=b" gives "/tmp/a=b".
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            inlineValue = true;
        }
        const Flag* flag = nullptr;
        for (const auto& f : Flags())
            if (a == f.name) flag = &f;
        // Arguments without leading dashes end up here as well, since no row matches them.
        if (!flag) {
            error = "unknown flag " + a;
            return false;
        }
        if (flag->arg && !inlineValue) {
            if (i + 1 >= argc) {
                error = a + " needs " + flag->arg;
                return false;
            }
            // The next argument is taken as the value whatever it looks like, even if it begins
            // with dashes, and advancing i keeps the loop from reading it as a flag.
            value = argv[++i];
        } else if (!flag->arg && inlineValue) {
            error = a + " takes no value";
            return false;
        }
        std::string err;
        if (!flag->apply(out, value, err)) {
            // A message from the row itself is more exact, for instance naming the allowed values,
            // so it takes precedence over the general one.
            error = err.empty() ? "bad value for " + a + ": \"" + value + "\"" : err;
            return false;
        }
    }
    return true;
}
