// Registry of component (and plain record) types: their names, factories, fields and named operations.
// One registry serves scene loading, SendMessage/BroadcastMessage, Invoke by name, UI bindings and the
// scenario runner. Field values travel as JSON; operation arguments as a small Value.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Component;
class GameObject;

using Json = nlohmann::json;

// Argument of a named operation: none, bool, int, float or string.
using Value = std::variant<std::monostate, bool, int, float, std::string>;

enum class ArgKind { None, Bool, Int, Float, String };
const char* ArgKindName(ArgKind k);
std::string ValueToString(const Value& v);
// Scene files and scripts write operation arguments as JSON scalars: bool, integer, number, string.
// Anything else reads as no argument.
Value JsonToValue(const Json& j);
Json ValueToJson(const Value& v);

// What a field reader needs while a scene is checked (before anything exists) ...
class CheckContext {
public:
    virtual ~CheckContext() = default;
    // True when the file declares an object with this id; `componentType` (if not empty) must be on it.
    virtual bool HasObject(const std::string& id, const std::string& componentType) const = 0;
    virtual bool HasAsset(const std::string& kind, const std::string& name) const {
        (void)kind;
        (void)name;
        return true;
    }
    // True when a "/"-separated path of child names ("Arm/Tip"; "" is the object itself) leads from the
    // object whose field is being checked to an object of the file; `componentType` (if not empty) must be
    // on it. A context that does not know the hierarchy accepts every path.
    virtual bool HasChildPath(const std::string& path, const std::string& componentType) const {
        (void)path;
        (void)componentType;
        return true;
    }
};

// ... and while it is applied (every object of the file exists by then).
class ReadContext {
public:
    virtual ~ReadContext() = default;
    virtual GameObject* ResolveObject(const std::string& id) const = 0;
};

// ... and while fields are written for a copy (Clone): with a context current on this thread, a
// reference is written as {"ref": ObjectId(object)}, which the copy's ReadContext resolves. Without
// one, references are written as {"object": name}.
class WriteContext {
public:
    virtual ~WriteContext() = default;
    virtual std::string ObjectId(GameObject& object) const = 0;

    static const WriteContext* Current() { return current_; }
    // Makes `ctx` current for this scope on this thread.
    class Use {
    public:
        explicit Use(const WriteContext& ctx) : previous_(current_) { current_ = &ctx; }
        ~Use() { current_ = previous_; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        const WriteContext* previous_;
    };

private:
    static inline thread_local const WriteContext* current_ = nullptr;
};

// While one is open on this thread, the values fields are read from neither change nor move (a checked
// scene file being applied): a reader whose result depends on the value alone may keep what it made of a
// value by the value's address and hand it to every later field that reads that very value (a prefab's
// value read by all its instances). The engine closes it as the objects start waking, since what Awake
// and OnEnable read may come from values that do not last.
class KeptReadings {
public:
    KeptReadings();
    ~KeptReadings();
    KeptReadings(const KeptReadings&) = delete;
    KeptReadings& operator=(const KeptReadings&) = delete;

    // The place kept for what a reader of `kind` made of `value` (empty until it is filled), or null when
    // none is open on this thread.
    static std::shared_ptr<const void>* Find(const Json& value, const void* kind);
    // Closes the one open on this thread, if any; it keeps nothing more.
    static void Close();

private:
    struct Key {
        const Json* value;
        const void* kind;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.value) ^ (std::hash<const void*>()(k.kind) * 0x9e3779b97f4a7c15ull);
        }
    };
    std::unordered_map<Key, std::shared_ptr<const void>, KeyHash> kept_;
    KeptReadings* previous_;
    static inline thread_local KeptReadings* current_ = nullptr;
};

// Per-type JSON codec. Specialisations for engine handle types live in core.h.
// Check returns an empty string when `j` is acceptable, otherwise what was expected.
template <class T, class Enable = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    std::string typeName;  // what the field expects, for error messages
    std::function<std::string(const Json&, const CheckContext&, const std::string& path)> check;
    std::function<void(void* obj, const Json&, const ReadContext&)> read;
    std::function<Json(const void* obj)> write;
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(void* obj, const Value&)> call;
};

struct TypeInfo {
    std::string name;
    bool isComponent = false;
    std::function<std::shared_ptr<Component>()> create;  // components only
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    const TypeInfo* base = nullptr;

    const FieldInfo* FindField(const std::string& n) const;
    const OperationInfo* FindOperation(const std::string& n) const;
};

class Registry {
public:
    static Registry& Get();
    // Registering a name again starts its description afresh, so a module's Register function may run twice.
    TypeInfo& Add(const std::string& name, std::type_index type);
    const TypeInfo* Find(const std::string& name) const;
    const TypeInfo* Find(std::type_index type) const;
    std::vector<std::string> TypeNames() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Converts an operation argument; false when the kinds do not fit (int -> float is allowed).
bool ConvertValue(const Value& in, ArgKind want, Value& out);

namespace detail {
template <class T>
struct ArgOf;
template <>
struct ArgOf<void> {
    static constexpr ArgKind kind = ArgKind::None;
};
template <>
struct ArgOf<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
};
template <>
struct ArgOf<int> {
    static constexpr ArgKind kind = ArgKind::Int;
};
template <>
struct ArgOf<float> {
    static constexpr ArgKind kind = ArgKind::Float;
};
template <>
struct ArgOf<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
};
}  // namespace detail

// Fluent registration: TypeBuilder<GameManager>("GameManager").Field("AccelSlider", &GameManager::AccelSlider)
//                                                           .Op("StationReached", &GameManager::StationReached);
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(const std::string& name) : info_(Registry::Get().Add(name, typeid(T))) {
        if constexpr (std::is_base_of_v<Component, T>) {
            info_.isComponent = true;
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                info_.create = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
        }
    }

    // Inherit the fields and operations of an already registered base type.
    TypeBuilder& Base(const std::string& baseName) {
        info_.base = Registry::Get().Find(baseName);
        return *this;
    }

    template <class M>
    TypeBuilder& Field(const std::string& name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<M>::Name();
        f.check = [](const Json& j, const CheckContext& ctx, const std::string& path) {
            return FieldCodec<M>::Check(j, ctx, path);
        };
        f.read = [member](void* obj, const Json& j, const ReadContext& ctx) {
            FieldCodec<M>::Read(j, static_cast<T*>(obj)->*member, ctx);
        };
        f.write = [member](const void* obj) { return FieldCodec<M>::Write(static_cast<const T*>(obj)->*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& Op(const std::string& name, void (T::*fn)()) {
        info_.operations.push_back(
            {name, ArgKind::None, [fn](void* obj, const Value&) { (static_cast<T*>(obj)->*fn)(); }});
        return *this;
    }
    template <class A>
    TypeBuilder& Op(const std::string& name, void (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        info_.operations.push_back({name, detail::ArgOf<Arg>::kind, [fn](void* obj, const Value& v) {
                                        (static_cast<T*>(obj)->*fn)(std::get<Arg>(v));
                                    }});
        return *this;
    }
    // Operations written as lambdas (for engine components with richer C++ signatures).
    TypeBuilder& OpFn(const std::string& name, ArgKind arg, std::function<void(T&, const Value&)> fn) {
        info_.operations.push_back({name, arg, [fn](void* obj, const Value& v) { fn(*static_cast<T*>(obj), v); }});
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

// ---- Codecs for plain values ----

std::string JsonTypeName(const Json& j);

// True when the JSON value is a whole number that the integer type T holds (a file may write 3.0).
template <class T>
bool JsonIntegerFits(const Json& j) {
    using L = std::numeric_limits<T>;
    if (j.is_number_unsigned()) return j.get<unsigned long long>() <= static_cast<unsigned long long>(L::max());
    if (j.is_number_integer()) {
        long long v = j.get<long long>();
        if constexpr (std::is_signed_v<T>)
            return v >= static_cast<long long>(L::min()) && v <= static_cast<long long>(L::max());
        else return v >= 0 && static_cast<unsigned long long>(v) <= static_cast<unsigned long long>(L::max());
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // max() + 1 is a power of two, exact as a double, unlike max() itself for 64-bit types.
        return std::isfinite(d) && d == std::floor(d) && d >= static_cast<double>(L::min()) &&
               d < static_cast<double>(L::max()) + 1.0;
    }
    return false;
}

// True when the JSON value is a finite number that the floating type T holds.
template <class T>
bool JsonNumberFits(const Json& j) {
    if (!j.is_number()) return false;
    if (!j.is_number_float()) return true;
    double d = j.get<double>();
    return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max());
}

template <>
struct FieldCodec<bool> {
    static std::string Name() { return "bool"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&) {
        return j.is_boolean() ? "" : "a boolean";
    }
    static void Read(const Json& j, bool& v, const ReadContext&) { v = j.get<bool>(); }
    static Json Write(const bool& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string Name() { return "integer"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&) {
        if (JsonIntegerFits<T>(j)) return "";
        if (j.is_number())
            return "an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                   std::to_string(std::numeric_limits<T>::max());
        return "an integer";
    }
    static void Read(const Json& j, T& v, const ReadContext&) {
        v = j.is_number_float() ? static_cast<T>(j.get<double>()) : j.get<T>();
    }
    static Json Write(const T& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static std::string Name() { return "integer (enum)"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&) {
        return j.is_number_integer() && JsonIntegerFits<int>(j) ? "" : "an integer (enum value)";
    }
    static void Read(const Json& j, T& v, const ReadContext&) { v = static_cast<T>(j.get<int>()); }
    static Json Write(const T& v) { return static_cast<int>(v); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string Name() { return "number"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&) {
        if (JsonNumberFits<T>(j)) return "";
        return j.is_number() ? "a number within the range of a " + std::string(sizeof(T) == 4 ? "float" : "double")
                             : "a number";
    }
    static void Read(const Json& j, T& v, const ReadContext&) { v = j.get<T>(); }
    static Json Write(const T& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static std::string Name() { return "string"; }
    static std::string Check(const Json& j, const CheckContext&, const std::string&) {
        return j.is_string() ? "" : "a string";
    }
    static void Read(const Json& j, std::string& v, const ReadContext&) { v = j.get<std::string>(); }
    static Json Write(const std::string& v) { return v; }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static std::string Name() { return "array of " + FieldCodec<E>::Name(); }
    static std::string Check(const Json& j, const CheckContext& ctx, const std::string& path) {
        if (!j.is_array()) return "an array of " + FieldCodec<E>::Name();
        for (size_t i = 0; i < j.size(); ++i) {
            std::string e = FieldCodec<E>::Check(j[i], ctx, path + "/" + std::to_string(i));
            if (!e.empty()) return "[" + std::to_string(i) + "]: " + e;
        }
        return "";
    }
    static void Read(const Json& j, std::vector<E>& v, const ReadContext& ctx) {
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldCodec<E>::Read(j[i], v[i], ctx);
    }
    static Json Write(const std::vector<E>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldCodec<E>::Write(e));
        return a;
    }
};

// A plain record registered with TypeBuilder<Record>("Name") (not a component): read from a JSON object
// whose keys are its field names; missing keys keep their defaults.
template <class T>
struct RecordCodec {
    static const TypeInfo& Info() {
        const TypeInfo* t = Registry::Get().Find(T::kTypeName);
        return *t;
    }
    static std::string Name() { return T::kTypeName; }
    static std::string Check(const Json& j, const CheckContext& ctx, const std::string& path) {
        if (!j.is_object()) return std::string("an object (") + T::kTypeName + ")";
        const TypeInfo& ti = Info();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* f = ti.FindField(it.key());
            if (!f) return std::string("a field of ") + T::kTypeName + ", not \"" + it.key() + "\"";
            std::string e = f->check(it.value(), ctx, path + "/" + it.key());
            if (!e.empty()) return it.key() + ": " + e;
        }
        return "";
    }
    static void Read(const Json& j, T& v, const ReadContext& ctx) {
        const TypeInfo& ti = Info();
        for (auto it = j.begin(); it != j.end(); ++it) ti.FindField(it.key())->read(&v, it.value(), ctx);
    }
    static Json Write(const T& v) {
        Json o = Json::object();
        for (const auto& f : Info().fields) o[f.name] = f.write(&v);
        return o;
    }
};

// Records opt in by declaring `static constexpr const char* kTypeName = "...";` and registering fields.
template <class T>
    struct FieldCodec < T,
    std::enable_if_t < std::is_class_v<T>&& requires {
    T::kTypeName;
} >> : RecordCodec<T>{};

}  // namespace engine
