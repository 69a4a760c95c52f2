// The scenario expectation "store": a value of the progress store, as a tester reads it back.
//   {"expect": "store", "key": "TotalMoney", "value": 100}
// The value's JSON type says how the entry is read: an integer, a number (float) or a string.
#include "app/store_check.h"

#include <cmath>

#include "engine/prefs/prefs.h"
#include "engine/reflect/json_text.h"
#include "engine/scenario/scenario.h"

using namespace engine;

// Adds a check that compares one progress store entry with the value a scenario step wants. The
// step itself is vetted first, then the store, then the key; each early return puts its reason in
// res.found and leaves res.ok unset. Past those, one of three typed reads fills in both.
void RegisterStoreCheck() {
    ScenarioRunner::RegisterCheck(
        "store",
        [](ScenarioRunner&, const Json& s) {
            ScenarioRunner::CheckResult res;
            const std::string key = s.value("key", std::string());
            const Json want = s.contains("value") ? s["value"] : Json();
            res.expected = "store entry \"" + key + "\" = " + JsonPreview(want, 200);
            // A missing "value" became a null Json above, so it is turned away here, as are
            // booleans, arrays and objects.
            if (key.empty() || !(want.is_number() || want.is_string())) {
                res.found = "a step with \"key\" and an integer, number or string \"value\"";
                return res;
            }
            if (!Prefs::IsOpen()) {
                res.found = "no store open";
                return res;
            }
            Prefs& p = Prefs::Get();
            if (!p.HasKey(key)) {
                res.found = "no such entry";
                return res;
            }
            // Must come before is_number(), which is true for integers too: 100 is read with
            // GetInt, 100.0 with GetFloat.
            if (want.is_number_integer()) {
                int got = p.GetInt(key);
                // Compared as long long, so a wanted 4294967296 can't wrap to 0 and match a stored
                // 0.
                res.ok = got == want.get<long long>();
                res.found = std::to_string(got);
            } else if (want.is_number()) {
                float got = p.GetFloat(key);
                // The tolerance is absolute and inclusive; 0.1 held as a float is about 1.5e-9 off
                // the double 0.1.
                res.ok = std::fabs(got - want.get<double>()) <= s.value("tolerance", 1e-4);
                res.found = std::to_string(got);
            } else {
                std::string got = p.GetString(key);
                res.ok = got == want.get<std::string>();
                res.found = "\"" + got + "\"";
            }
            return res;
        },
        ScenarioRunner::StepShape{{"key", ScenarioRunner::StepKey::Type::String, true},
                                  {"value", ScenarioRunner::StepKey::Type::Any, true},
                                  {"tolerance", ScenarioRunner::StepKey::Type::Number, false, 0.0, 3.0e38}});
}
