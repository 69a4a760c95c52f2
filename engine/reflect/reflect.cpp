// The type registry and the small Value helpers.
#include "engine/reflect/reflect.h"

namespace engine {

// Describes types at run time and moves small values between JSON, the Value variant and the kinds
// that operations take. Registry owns one TypeInfo per name, and a second map keyed by C++ type
// points at the same objects, so both lookups give the same description. Field and operation
// searches climb from a type through its bases. KeptReadings objects form a per-thread chain of
// scopes, of which the innermost serves lookups.
const char* ArgKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "no argument";
        case ArgKind::Bool: return "bool";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::String: return "string";
    }
    return "?";
}

std::string ValueToString(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "(none)"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return std::to_string(f); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    };
    return std::visit(V{}, v);
}

// The integer test comes before the float test, so 3 becomes an int and 3.0 a float. An integer
// too big for int, such as 3000000000, falls through and becomes a float, while 1e39 fits neither
// and reads as no argument.
Value JsonToValue(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer() && JsonIntegerFits<int>(j)) return j.get<int>();
    if (JsonNumberFits<float>(j)) return j.get<float>();
    if (j.is_string()) return j.get<std::string>();
    return std::monostate{};
}

Json ValueToJson(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return nullptr;
}

// `out` is written only on success. The one conversion between kinds is int to float; a bool is
// not taken for an int, nor a float for an int.
bool ConvertValue(const Value& in, ArgKind want, Value& out) {
    switch (want) {
        case ArgKind::None: out = std::monostate{}; return true;
        case ArgKind::Bool:
            if (auto* b = std::get_if<bool>(&in)) {
                out = *b;
                return true;
            }
            return false;
        case ArgKind::Int:
            if (auto* i = std::get_if<int>(&in)) {
                out = *i;
                return true;
            }
            return false;
        case ArgKind::Float:
            if (auto* f = std::get_if<float>(&in)) {
                out = *f;
                return true;
            }
            if (auto* i = std::get_if<int>(&in)) {
                // Beyond 2^24 a float cannot hold every int: 16777217 arrives as 16777216.
                out = static_cast<float>(*i);
                return true;
            }
            return false;
        case ArgKind::String:
            if (auto* s = std::get_if<std::string>(&in)) {
                out = *s;
                return true;
            }
            return false;
    }
    return false;
}

std::string JsonTypeName(const Json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a boolean";
    // is_number() is true for integers too, so this test has to come first.
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "an array";
    return "an object";
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    // The most derived type is searched first, so a field declared again there hides the base's
    // field of the same name.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& o : t->operations)
            if (o.name == n) return &o;
    return nullptr;
}

Registry& Registry::Get() {
    static Registry r;
    return r;
}

TypeInfo& Registry::Add(const std::string& name, std::type_index type) {
    auto& slot = types_[name];
    // An existing TypeInfo is reset in place, not replaced, so `base` pointers and byType_ entries
    // that refer to it stay valid. Pointers to its fields or operations do not.
    if (!slot) slot = std::make_unique<TypeInfo>();
    *slot = TypeInfo{};
    slot->name = name;
    byType_[type] = slot.get();
    return *slot;
}

const TypeInfo* Registry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Registry::TypeNames() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : types_) out.push_back(n);
    return out;
}

// Scopes must end in reverse order of creation, since each destructor puts back the scope it
// found.
KeptReadings::KeptReadings() : previous_(current_) { current_ = this; }

KeptReadings::~KeptReadings() { current_ = previous_; }

std::shared_ptr<const void>* KeptReadings::Find(const Json& value, const void* kind) {
    // operator[] adds an empty place on first request. Elements of an unordered_map do not move
    // when it grows, so the pointer holds for as long as this scope exists.
    return current_ ? &current_->kept_[Key{&value, kind}] : nullptr;
}

// What was kept is freed only by the destructor, which also makes the enclosing scope current
// again.
void KeptReadings::Close() { current_ = nullptr; }

}  // namespace engine
