// Reading scene and prefab files: parse, expand prefab instances with their overrides, check every
// value against the registry, and only then create objects. A refused file creates nothing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

#include "engine/core/mesh.h"
#include "scene_doc.h"

namespace engine {

// ---------------------------------------------------------------- assets

namespace Assets {
namespace {
// Set by SetRoot. While it is empty, Root() looks the directory up on each call instead.
std::string g_root;
}

// The first match wins: SetRoot's directory, KORVANE_ASSETS, the assets directory below
// KORVANE_SOURCE_DIR from the environment, the same below the compiled-in KORVANE_SOURCE_DIR, then
// "assets" relative to the working directory. The first two are returned without a look at the
// disk; the source directories count only when their assets directory exists.
std::string Root() {
    if (!g_root.empty()) return g_root;
    if (const char* e = std::getenv("KORVANE_ASSETS"); e && *e) return e;
    // With an error_code, is_directory reports a failure as false instead of throwing, so an
    // unreadable candidate just falls through to the next one.
    std::error_code ec;
    if (const char* s = std::getenv("KORVANE_SOURCE_DIR"); s && *s)
        if (std::filesystem::is_directory(std::string(s) + "/assets", ec)) return std::string(s) + "/assets";
#ifdef KORVANE_SOURCE_DIR
    if (std::filesystem::is_directory(KORVANE_SOURCE_DIR "/assets", ec)) return KORVANE_SOURCE_DIR "/assets";
#endif
    return "assets";
}

// An empty string undoes an earlier call and brings the environment lookup back. The paths below
// are built afresh on each call, so a new root applies from the next one.
void SetRoot(const std::string& dir) { g_root = dir; }
std::string ScenePath(const std::string& sceneName) { return Root() + "/scenes/" + sceneName + ".json"; }
std::string PrefabPath(const std::string& prefabName) { return Root() + "/prefabs/" + prefabName + ".json"; }
std::string BuildListPath() { return Root() + "/scenes/build_list.json"; }
}  // namespace Assets

// ---------------------------------------------------------------- building

namespace {

// Thrown from any depth of the recursive build and caught in Build, which hands the error to the
// caller. It does not derive from std::exception, so a handler for that type would miss it.
struct Refusal {
    SceneError error;
};

// Keys become parts of JSON pointers, where '/' separates and '~' escapes, so "a/b~c" is written
// "a~1b~0c". Override keys may well contain '/', because the ids of nested instances do.
// PointerScan::Unescape is the inverse and has to change along with this.
std::string EscapePointer(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Keeps a large value from flooding a message: up to 60 bytes pass unchanged, anything longer
// becomes 57 bytes plus "...", again 60.
std::string Short(const Json& j) {
    std::string s = j.dump();
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

std::string JoinKeys(const std::vector<std::string>& keys) {
    std::string s;
    for (const auto& k : keys) s += (s.empty() ? "" : ", ") + k;
    return s;
}

// Binary mode keeps line endings as they are on disk, so byte offsets into the text match the
// file. False means the file could not be opened, and out is then untouched. An empty file reads
// as an empty string and is refused later as malformed JSON.
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Where the value a JSON pointer names starts in the file's text. Only a refusal asks, so the text is
// scanned then, along the pointer's path, skipping everything beside it without building values.
class PointerScan {
public:
    // Serves both as "not found" and, in Find, as "no more tokens in the pointer".
    static constexpr size_t kNone = std::string::npos;
    // Only a reference is kept, so the text must outlive the scanner. It is expected to have been
    // parsed already; the scan checks just enough structure to find its way.
    explicit PointerScan(const std::string& text) : t_(text) {}

    // Each turn takes one token and moves i to the start of the value it names. For "/objects/2"
    // the first token is "objects", looked up by Member, and the second is "2", looked up by
    // Element. An empty pointer gives the start of the root value. A pointer that leads nowhere,
    // such as one to an absent "id", gives kNone.
    size_t Find(const std::string& pointer) const {
        // The parser accepts a leading UTF-8 byte order mark, so it is stepped over here too.
        // Offsets still count from the start of the file.
        size_t i = t_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        Ws(i);
        size_t pos = pointer.empty() ? kNone : 0;
        while (pos != kNone && i != kNone) {
            size_t next = pointer.find('/', pos + 1);
            std::string tok = Unescape(pointer.substr(pos + 1, next == kNone ? kNone : next - pos - 1));
            pos = next;
            if (i >= t_.size()) return kNone;
            if (t_[i] == '{') i = Member(i, tok);
            else if (t_[i] == '[') i = Element(i, tok);
            else return kNone;
        }
        return i < t_.size() ? i : kNone;
    }

private:
    // Both escapes are undone in a single pass, so "~01" gives "~1". Replacing "~0" first and "~1"
    // afterwards would wrongly turn it into "/".
    static std::string Unescape(const std::string& tok) {
        std::string out;
        for (size_t k = 0; k < tok.size(); ++k) {
            if (tok[k] == '~' && k + 1 < tok.size() && (tok[k + 1] == '0' || tok[k + 1] == '1')) {
                out += tok[k + 1] == '0' ? '~' : '/';
                ++k;
            } else {
                out += tok[k];
            }
        }
        return out;
    }
    void Ws(size_t& i) const {
        while (i < t_.size() && (t_[i] == ' ' || t_[i] == '\t' || t_[i] == '\n' || t_[i] == '\r')) ++i;
    }
    // May leave i part way through the digits when it fails, so a caller that wants to go on
    // afterwards has to pass a copy of its position.
    bool Hex4(size_t& i, unsigned& cp) const {
        if (i + 4 > t_.size()) return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            char c = t_[i++];
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') cp |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') cp |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    static void Utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // A string starting at i (on its quote), decoded into `out` when given; i ends past the closing quote.
    bool String(size_t& i, std::string* out) const {
        ++i;
        while (i < t_.size()) {
            char c = t_[i++];
            if (c == '"') return true;
            if (c != '\\') {
                if (out) *out += c;
                continue;
            }
            if (i >= t_.size()) return false;
            char e = t_[i++];
            if (e == 'u') {
                unsigned cp = 0;
                if (!Hex4(i, cp)) return false;
                // Code points above 0xFFFF are written as two escapes, a high and a low surrogate.
                // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (cp >= 0xD800 && cp < 0xDC00 && t_.compare(i, 2, "\\u") == 0) {
                    // Reading the second escape through j leaves i where it was when that escape
                    // is no low surrogate, and the main loop then decodes it by itself.
                    size_t j = i + 2;
                    unsigned lo = 0;
                    if (Hex4(j, lo) && lo >= 0xDC00 && lo < 0xE000) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        i = j;
                    }
                }
                if (out) Utf8(*out, cp);
                continue;
            }
            // When only skipping, the escaped character has still been consumed above, so the
            // quote in \" does not end the string.
            if (!out) continue;
            switch (e) {
                case 'n': *out += '\n'; break;
                case 't': *out += '\t'; break;
                case 'r': *out += '\r'; break;
                case 'b': *out += '\b'; break;
                case 'f': *out += '\f'; break;
                default: *out += e;  // \" \\ \/
            }
        }
        return false;
    }
    // Moves i past one value.
    bool Skip(size_t& i) const {
        if (i >= t_.size()) return false;
        char c = t_[i];
        if (c == '"') return String(i, nullptr);
        if (c == '{' || c == '[') {
            // One counter is enough for both kinds of bracket, because in text that has parsed
            // they are properly nested. Strings are stepped over whole, so a brace inside one does
            // not count: in {"a":[1,"}"]} the depth goes 1, 2, 1, 0.
            int depth = 0;
            while (i < t_.size()) {
                char d = t_[i];
                if (d == '"') {
                    if (!String(i, nullptr)) return false;
                    continue;
                }
                ++i;
                if (d == '{' || d == '[') ++depth;
                else if ((d == '}' || d == ']') && --depth == 0) return true;
            }
            return false;
        }
        // Numbers, true, false and null run up to the next delimiter. An empty run is a failure,
        // so that a caller cannot carry on without having moved.
        size_t start = i;
        while (i < t_.size() && std::string_view(",}] \t\r\n").find(t_[i]) == std::string_view::npos) ++i;
        return i > start;
    }
    // Takes i on the opening brace and returns the offset of the value's first character. The
    // object is read to its closing brace even after a match, since a later duplicate may replace
    // it; text that breaks off before then gives kNone.
    size_t Member(size_t i, const std::string& key) const {
        size_t found = kNone;
        ++i;
        for (;;) {
            Ws(i);
            if (i >= t_.size()) return kNone;
            if (t_[i] == '}') return found;
            if (t_[i] != '"') return kNone;
            std::string k;
            if (!String(i, &k)) return kNone;
            Ws(i);
            if (i >= t_.size() || t_[i] != ':') return kNone;
            ++i;
            Ws(i);
            if (k == key) found = i;  // of repeated keys the parser keeps the last
            if (!Skip(i)) return kNone;
            Ws(i);
            if (i < t_.size() && t_[i] == ',') {
                ++i;
                continue;
            }
            return i < t_.size() && t_[i] == '}' ? found : kNone;
        }
    }
    size_t Element(size_t i, const std::string& tok) const {
        // A token that is not a plain number cannot name an element. The limit of nine digits
        // keeps stoul from overflowing, so no exception can escape while a refusal is being put
        // together.
        if (tok.empty() || tok.size() > 9 || tok.find_first_not_of("0123456789") != std::string::npos) return kNone;
        size_t index = std::stoul(tok);
        ++i;
        for (size_t n = 0;; ++n) {
            Ws(i);
            if (i >= t_.size() || t_[i] == ']') return kNone;
            if (n == index) return i;
            if (!Skip(i)) return kNone;
            Ws(i);
            if (i >= t_.size() || t_[i] != ',') return kNone;
            ++i;
        }
    }

    const std::string& t_;
};

// 1-based line and column (in bytes) of a byte offset.
void LineColumn(const std::string& text, size_t byte, int& line, int& col) {
    line = 1;
    col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
}

// Parses JSON, turning a syntax error into a refusal with its line and column.
std::shared_ptr<const Json> ParseText(const std::string& text, const std::string& label) {
    // The result is shared and const because the document keeps it in sources: field values of the
    // file being built point straight into this tree, so it has to live as long as they are used.
    try {
        return std::make_shared<const Json>(Json::parse(text));
    } catch (const Json::parse_error& ex) {
        // The parser counts bytes from 1, LineColumn wants an offset from 0. The test for zero
        // keeps the unsigned subtraction from wrapping.
        size_t byte = ex.byte > 0 ? ex.byte - 1 : 0;
        int line = 1, col = 1;
        LineColumn(text, byte, line, col);
        // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 3, column 5: <detail>".
        std::string detail = ex.what();
        // The position is already in our own message, so only the part after "column 5: " is kept.
        // If the library's wording has no such part, its whole text stays.
        if (auto p = detail.find("column "); p != std::string::npos)
            if (auto colon = detail.find(": ", p); colon != std::string::npos) detail = detail.substr(colon + 2);
        SceneError e;
        e.file = label;
        e.line = line;
        e.column = col;
        e.message = "Scene file " + label + " refused at line " + std::to_string(line) + ", column " +
                    std::to_string(col) + ": malformed JSON: " + detail;
        throw Refusal{e};
    }
}

// How ids written in one file become ids of the document. The file being built uses the identity
// scope; each prefab instance gets a scope of its own, so one prefab can be used many times
// without its ids clashing.
struct Scope {
    bool identity = true;
    std::string instId;     // id of the instance root
    std::string rootLocal;  // the prefab root's own id in its file
    // With instId "door1" and rootLocal "door", the local id "door" becomes "door1" and "handle"
    // becomes "door1/handle". Nesting repeats this: an instance "lock" inside that prefab gets
    // "door1/lock", and its part "pin" gets "door1/lock/pin".
    std::string Map(const std::string& local) const {
        if (identity) return local;
        if (!rootLocal.empty() && local == rootLocal) return instId;
        return instId + "/" + local;
    }
};

// References in a prefab name ids of the prefab file; an instance renames them into the scene's ids.
void Rescope(Json& j, const Scope& s) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "ref" && it.value().is_string()) it.value() = s.Map(it.value().get<std::string>());
            else Rescope(it.value(), s);
        }
    } else if (j.is_array()) {
        for (auto& v : j) Rescope(v, s);
    }
}

// For values that cannot hold object references, such as the vectors of a transform; a reference
// checked against it is never found.
class NoObjects : public CheckContext {
public:
    bool HasObject(const std::string&, const std::string&) const override { return false; }
};

// Answers from the document itself. It is used once all objects have been added, so a reference
// may name an object that comes later in the file.
class DocCheck : public CheckContext {
public:
    explicit DocCheck(const SceneDoc& d) : d_(d) {}
    bool HasObject(const std::string& id, const std::string& componentType) const override {
        auto it = d_.ids.find(id);
        if (it == d_.ids.end()) return false;
        // An empty type asks only whether the object exists.
        if (componentType.empty()) return true;
        // The walk up the base types lets a component of a derived type satisfy a field that asks
        // for its base.
        for (const auto& c : d_.objects[static_cast<size_t>(it->second)].components)
            for (const TypeInfo* t = c.type; t; t = t->base)
                if (t->name == componentType) return true;
        return false;
    }
    // Tests only that the file is there; the named prefab or scene is not opened. Kinds other than
    // these two are accepted unchecked.
    bool HasAsset(const std::string& kind, const std::string& name) const override {
        std::error_code ec;
        if (kind == "prefab") return std::filesystem::exists(Assets::PrefabPath(name), ec);
        if (kind == "scene") return std::filesystem::exists(Assets::ScenePath(name), ec);
        return true;
    }

private:
    const SceneDoc& d_;
};

// A key outside the list for its place is refused, so a misspelt key cannot be silently ignored.
// The same lists are printed in the refusal, in this order.
const std::vector<std::string> kObjectKeys = {"id", "name", "tag", "layer", "active", "transform", "components", "children"};
const std::vector<std::string> kInstanceKeys = {"prefab", "id", "name", "tag", "layer", "active",
                                                "transform", "components", "children", "overrides"};
// There is no "id" and no "children" here: an override changes an object of the prefab but neither
// renames it nor adds objects below it.
const std::vector<std::string> kOverrideKeys = {"name", "tag", "layer", "active", "transform", "components"};
const std::vector<std::string> kComponentKeys = {"type", "enabled", "fields"};
const std::vector<std::string> kTransformKeys = {"position", "rotation", "scale"};

// Turns JSON into the object list of doc_ in one recursive walk. Element and Instance append depth
// first, so a parent has a smaller index than its children, and object creation relies on that.
// Structure is checked on the way and field values at the end, by CheckFields. A problem leaves
// the walk as an exception from Fail, so one Builder serves one document.
class Builder {
public:
    // `text` is the file's own text (file 0), kept for placing a refusal on its line.
    Builder(SceneDoc& doc, const std::string& text) : doc_(doc) { texts_.push_back(&text); }

    // The file argument, here and below, is an index into doc_.files, which runs parallel to
    // doc_.sources and texts_.
    void Scene(const Json& root, int file) {
        if (!root.is_object()) Fail(file, "", "an object {\"objects\": [...]}", &root);
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "objects" && it.key() != "comment")
                Fail(file, "/" + EscapePointer(it.key()), "a scene key (objects, comment)", KeyJson(it.key()));
        auto objs = root.find("objects");
        if (objs == root.end()) Fail(file, "", "a key \"objects\" with the list of root objects", &root);
        if (!objs->is_array()) Fail(file, "/objects", "an array of objects", &*objs);
        Scope scope;
        for (size_t i = 0; i < objs->size(); ++i)
            Element((*objs)[i], file, "/objects/" + std::to_string(i), -1, scope, nullptr);
        // Has to come last: only now does doc_.ids hold the objects that references may name.
        CheckFields();
    }

    // Builds a prefab file on its own. The identity scope leaves its ids as written, unlike an
    // expansion through Instance.
    void Prefab(const Json& root, int file) {
        const Json& r = PrefabRoot(root, file);
        Scope scope;
        Element(r, file, "/root", -1, scope, nullptr);
        CheckFields();
    }

private:
    // Fail shows a Json value as what was found, but a key is only a string, so it is wrapped in
    // one that the document owns.
    const Json* KeyJson(const std::string& key) {
        doc_.owned.emplace_back(key);
        return &doc_.owned.back();
    }

    [[noreturn]] void Fail(int file, const std::string& ptr, const std::string& expected, const Json* found) {
        SceneError e;
        e.file = doc_.files[static_cast<size_t>(file)];
        e.pointer = ptr;
        e.message = "Scene file " + e.file + " refused at " + (ptr.empty() ? "/" : ptr);
        if (static_cast<size_t>(file) < texts_.size() && texts_[static_cast<size_t>(file)]) {
            const std::string& text = *texts_[static_cast<size_t>(file)];
            // The position is left out when the pointer names something the text does not contain,
            // for example a clash on a generated id.
            size_t at = PointerScan(text).Find(ptr);
            if (at != PointerScan::kNone) {
                LineColumn(text, at, e.line, e.column);
                e.message += " (line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ")";
            }
        }
        e.message += ": expected " + expected;
        if (found) e.message += ", found " + Short(*found);
        // The front entry is the outermost use. For prefabs nested in prefabs the message
        // therefore names the place in the file being built, not the nearest prefab.
        if (!uses_.empty())
            e.message += " (prefab used by " + doc_.files[static_cast<size_t>(uses_.front().first)] + " at " +
                         uses_.front().second + ")";
        throw Refusal{e};
    }

    void CheckKeys(const Json& j, const std::vector<std::string>& allowed, int file, const std::string& ptr,
                   const char* what) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
                Fail(file, ptr + "/" + EscapePointer(it.key()), std::string("a key of ") + what + " (" + JoinKeys(allowed) + ")",
                     KeyJson(it.key()));
    }

    // The returned reference points into root. A prefab's root must be a plain object, so an
    // instance always has an object of its own to settle on; the children of that root may be
    // instances themselves.
    const Json& PrefabRoot(const Json& root, int file) {
        if (!root.is_object()) Fail(file, "", "an object {\"root\": {...}}", &root);
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "root" && it.key() != "comment")
                Fail(file, "/" + EscapePointer(it.key()), "a prefab key (root, comment)", KeyJson(it.key()));
        auto r = root.find("root");
        if (r == root.end()) Fail(file, "", "a key \"root\" with the prefab's root object", &root);
        if (!r->is_object()) Fail(file, "/root", "an object", &*r);
        if (r->contains("prefab")) Fail(file, "/root/prefab", "a plain object as a prefab's root", &(*r)["prefab"]);
        return *r;
    }

    // Values of the file being built are used where they stand. Values from a prefab are copied
    // first, because its source is shared between instances and each needs its own ids in the
    // references. The address goes into a FieldSpec, so doc_.owned must not move its elements when
    // it grows.
    const Json* ValueIn(const Json& v, const Scope& scope) {
        if (scope.identity) return &v;
        doc_.owned.push_back(v);
        Rescope(doc_.owned.back(), scope);
        return &doc_.owned.back();
    }

    // Registers an id of the whole document. emplace leaves an existing entry alone, so on a clash
    // the first owner is still known, and where_ tells the message where it was written.
    void AddId(const std::string& id, int index, int file, const std::string& ptr, const Json* found) {
        auto [it, fresh] = doc_.ids.emplace(id, index);
        if (!fresh) {
            const auto& first = where_[id];
            Fail(file, ptr, "an id unique in the file (\"" + id + "\" is already the id of " +
                                doc_.files[static_cast<size_t>(first.first)] + " " + first.second + ")",
                 found);
        }
        where_[id] = {file, ptr};
    }

    // Appends one object with its whole subtree and returns its index. Instance passes forcedId
    // for a prefab's root, which then takes the instance's id in place of its own.
    int Element(const Json& e, int file, const std::string& ptr, int parent, const Scope& scope,
                const std::string* forcedId) {
        if (!e.is_object()) Fail(file, ptr, "an object", &e);
        if (e.contains("prefab")) return Instance(e, file, ptr, parent, scope);
        CheckKeys(e, kObjectKeys, file, ptr, "an object");
        int index = static_cast<int>(doc_.objects.size());
        doc_.objects.emplace_back();
        // This pointer is used only until Properties returns. Adding children makes doc_.objects
        // grow, so from there on the object is addressed by its index.
        ObjectSpec* o = &doc_.objects.back();
        o->parent = parent;
        if (auto id = e.find("id"); id != e.end()) {
            if (!id->is_string() || id->get<std::string>().empty()) Fail(file, ptr + "/id", "a non-empty string", &*id);
            o->id = forcedId ? *forcedId : scope.Map(id->get<std::string>());
            // The default name is the id as written in its own file. The "handle" of instance
            // "door1" is thus named "handle", although its id is "door1/handle". A "name" key
            // replaces it in Properties.
            o->name = id->get<std::string>();
        } else {
            // One counter serves all files of a build, so unnamed objects from different prefabs
            // do not collide. These ids get no instance prefix, so an override cannot address such
            // an object.
            o->id = forcedId ? *forcedId : "#" + std::to_string(++autoId_);
        }
        AddId(o->id, index, file, ptr + "/id", e.contains("id") ? &e["id"] : nullptr);
        Properties(e, file, ptr, *o);
        if (auto comps = e.find("components"); comps != e.end()) {
            if (!comps->is_array()) Fail(file, ptr + "/components", "an array of components", &*comps);
            for (size_t i = 0; i < comps->size(); ++i)
                Component((*comps)[i], file, ptr + "/components/" + std::to_string(i), scope, index);
        }
        if (auto kids = e.find("children"); kids != e.end()) {
            if (!kids->is_array()) Fail(file, ptr + "/children", "an array of objects", &*kids);
            for (size_t i = 0; i < kids->size(); ++i)
                Element((*kids)[i], file, ptr + "/children/" + std::to_string(i), index, scope, nullptr);
        }
        return index;
    }

    // name, tag, layer, active and transform, shared by objects, instances and overrides.
    void Properties(const Json& e, int file, const std::string& ptr, ObjectSpec& o) {
        if (auto n = e.find("name"); n != e.end()) {
            if (!n->is_string()) Fail(file, ptr + "/name", "a string", &*n);
            o.name = n->get<std::string>();
        }
        if (auto t = e.find("tag"); t != e.end()) {
            if (!t->is_string()) Fail(file, ptr + "/tag", "a string", &*t);
            o.tag = t->get<std::string>();
        }
        if (auto l = e.find("layer"); l != e.end()) {
            // Read as long long before narrowing: 4294967297 is refused here, whereas an int would
            // have made it 1. A number with a fraction part, such as 5.0, is not an integer to the
            // parser and is refused too.
            if (!l->is_number_integer() || l->get<long long>() < 0 || l->get<long long>() > 31)
                Fail(file, ptr + "/layer", "an integer from 0 to 31", &*l);
            o.layer = l->get<int>();
        }
        if (auto a = e.find("active"); a != e.end()) {
            if (!a->is_boolean()) Fail(file, ptr + "/active", "a boolean", &*a);
            o.active = a->get<bool>();
        }
        if (auto t = e.find("transform"); t != e.end()) Transform(*t, file, ptr + "/transform", o);
    }

    // The three parts are independent, so an override that gives only a position keeps the
    // prefab's rotation and scale. Each part is checked before it is read, since Read is given
    // nothing by which to report a bad value.
    void Transform(const Json& t, int file, const std::string& ptr, ObjectSpec& o) {
        if (!t.is_object()) Fail(file, ptr, "an object {position, rotation, scale}", &t);
        CheckKeys(t, kTransformKeys, file, ptr, "a transform");
        NoObjects none;
        // Read demands a context, but vectors and rotations name no objects, so this one resolves
        // nothing.
        class NoRefs : public ReadContext {
        public:
            GameObject* ResolveObject(const std::string&) const override { return nullptr; }
        } noRefs;
        if (auto p = t.find("position"); p != t.end()) {
            std::string err = FieldCodec<Vec3>::Check(*p, none, ptr + "/position");
            if (!err.empty()) Fail(file, ptr + "/position", err, &*p);
            FieldCodec<Vec3>::Read(*p, o.position, noRefs);
        }
        if (auto r = t.find("rotation"); r != t.end()) {
            std::string err = FieldCodec<Quat>::Check(*r, none, ptr + "/rotation");
            if (!err.empty()) Fail(file, ptr + "/rotation", err, &*r);
            FieldCodec<Quat>::Read(*r, o.rotation, noRefs);
        }
        if (auto s = t.find("scale"); s != t.end()) {
            std::string err = FieldCodec<Vec3>::Check(*s, none, ptr + "/scale");
            if (!err.empty()) Fail(file, ptr + "/scale", err, &*s);
            FieldCodec<Vec3>::Read(*s, o.scale, noRefs);
        }
    }

    // Tells apart a name that is unknown or not a component from a registered type without a
    // create function, because the remedy in the file differs.
    const TypeInfo* ComponentType(const Json& type, int file, const std::string& ptr) {
        if (!type.is_string()) Fail(file, ptr, "a component type name", &type);
        const TypeInfo* t = Registry::Get().Find(type.get<std::string>());
        if (!t || !t->isComponent) Fail(file, ptr, "a registered component type", &type);
        if (!t->create) Fail(file, ptr, "a component type that can be created (this one is abstract)", &type);
        return t;
    }

    // Adds a component, even if the object already has one of that type. Changing an existing one
    // is the business of Override.
    void Component(const Json& c, int file, const std::string& ptr, const Scope& scope, int object) {
        if (!c.is_object()) Fail(file, ptr, "a component {\"type\", \"fields\"}", &c);
        CheckKeys(c, kComponentKeys, file, ptr, "a component");
        auto type = c.find("type");
        if (type == c.end()) Fail(file, ptr, "a key \"type\" naming the component type", &c);
        ComponentSpec cs;
        cs.type = ComponentType(*type, file, ptr + "/type");
        if (auto en = c.find("enabled"); en != c.end()) {
            if (!en->is_boolean()) Fail(file, ptr + "/enabled", "a boolean", &*en);
            cs.enabled = en->get<bool>();
        }
        if (auto f = c.find("fields"); f != c.end()) Fields(*f, file, ptr + "/fields", scope, cs);
        // Pushed only when complete; a refusal on the way leaves through the exception before
        // this.
        doc_.objects[static_cast<size_t>(object)].components.push_back(std::move(cs));
    }

    void Fields(const Json& f, int file, const std::string& ptr, const Scope& scope, ComponentSpec& cs) {
        if (!f.is_object()) Fail(file, ptr, "an object of field values", &f);
        for (auto it = f.begin(); it != f.end(); ++it) {
            std::string fptr = ptr + "/" + EscapePointer(it.key());
            const FieldInfo* info = cs.type->FindField(it.key());
            if (!info) {
                std::vector<std::string> names;
                // The message lists the fields of the type itself first, then those of its bases.
                for (const TypeInfo* t = cs.type; t; t = t->base)
                    for (const auto& fi : t->fields) names.push_back(fi.name);
                Fail(file, fptr,
                     "a field of " + cs.type->name + " (" + (names.empty() ? std::string("it has none") : JoinKeys(names)) + ")",
                     KeyJson(it.key()));
            }
            // The value is not checked yet. File and pointer travel with it so that CheckFields
            // can still name the place it came from.
            FieldSpec fs{info, ValueIn(it.value(), scope), file, fptr};
            bool replaced = false;
            // An object keeps one entry per field, and the last value wins as a whole, without
            // merging. If a prefab sets a field to 5 and an override sets it to 8, only the 8
            // remains, with the override's file and pointer; the 5 is not checked either.
            for (auto& old : cs.fields)
                if (old.info == info) {
                    old = fs;
                    replaced = true;
                }
            if (!replaced) cs.fields.push_back(std::move(fs));
        }
    }

    int LoadPrefab(const Json& nameJson, int file, const std::string& ptr) {
        if (!nameJson.is_string() || nameJson.get<std::string>().empty())
            Fail(file, ptr, "a prefab name", &nameJson);
        std::string name = nameJson.get<std::string>();
        // The name becomes part of a path below prefabs. Two dots are refused anywhere in it, so
        // "a..b" fails as well; subdirectories such as "doors/iron" are fine.
        if (name.find("..") != std::string::npos || name.front() == '/')
            Fail(file, ptr, "a prefab name inside assets/prefabs", &nameJson);
        // This must come before the cache lookup. With A containing B containing A, the name A is
        // already cached, and returning its index would expand the two into each other without
        // end.
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end())
            Fail(file, ptr, "a prefab that does not contain itself (\"" + name + "\" is being expanded)", &nameJson);
        // A prefab used several times is read and parsed once; each use expands the same source
        // under a scope of its own.
        if (auto it = prefabFiles_.find(name); it != prefabFiles_.end()) return it->second;
        std::string path = Assets::PrefabPath(name);
        std::string text;
        if (!ReadText(path, text)) Fail(file, ptr, "a prefab in assets/prefabs (no file " + path + ")", &nameJson);
        int index = static_cast<int>(doc_.files.size());
        doc_.files.push_back(path);
        doc_.sources.push_back(ParseText(text, path));
        prefabTexts_.push_back(std::move(text));
        // Keeps texts_ in step with doc_.files, so that Fail can quote a line of this file from
        // now on.
        texts_.resize(doc_.files.size(), nullptr);
        texts_[static_cast<size_t>(index)] = &prefabTexts_.back();
        prefabFiles_[name] = index;
        return index;
    }

    // Expands the prefab first and then layers this file's changes on top: the instance's own
    // properties, added components, overrides, added children. An override aimed at the root
    // therefore wins over the instance's own properties, and can also reach a component added just
    // before it.
    int Instance(const Json& e, int file, const std::string& ptr, int parent, const Scope& scope) {
        CheckKeys(e, kInstanceKeys, file, ptr, "a prefab instance");
        int pfile = LoadPrefab(e["prefab"], file, ptr + "/prefab");
        // The parsed tree lies behind a shared pointer, so this reference stays good when nested
        // prefabs make doc_.sources grow.
        const Json& root = PrefabRoot(*doc_.sources[static_cast<size_t>(pfile)], pfile);
        std::string local;
        if (auto id = e.find("id"); id != e.end()) {
            if (!id->is_string() || id->get<std::string>().empty()) Fail(file, ptr + "/id", "a non-empty string", &*id);
            local = id->get<std::string>();
        } else {
            local = "#" + std::to_string(++autoId_);
        }
        Scope inner;
        inner.identity = false;
        // Mapped through the outer scope, so an instance inside a prefab carries the ids of all
        // instances around it.
        inner.instId = scope.Map(local);
        if (auto rid = root.find("id"); rid != root.end() && rid->is_string()) inner.rootLocal = rid->get<std::string>();

        // The objects from first up to but not including last are those of this expansion, with
        // nested instances included.
        size_t first = doc_.objects.size();
        // stack_ holds names and finds cycles; uses_ holds places and explains refusals. Both
        // cover only the expansion of the prefab. A refusal skips the pops, which does no harm
        // since it ends the build.
        stack_.push_back(e["prefab"].get<std::string>());
        uses_.push_back({file, ptr});
        int rootIndex = Element(root, pfile, "/root", parent, inner, &inner.instId);
        uses_.pop_back();
        stack_.pop_back();
        size_t last = doc_.objects.size();

        // The instance's own settings apply to the prefab's root, in the scope of this file.
        Properties(e, file, ptr, doc_.objects[static_cast<size_t>(rootIndex)]);
        if (auto comps = e.find("components"); comps != e.end()) {
            if (!comps->is_array()) Fail(file, ptr + "/components", "an array of components", &*comps);
            // Fields added here use the outer scope, so their references name ids of the file that
            // holds the instance and not ids of the prefab.
            for (size_t i = 0; i < comps->size(); ++i)
                Component((*comps)[i], file, ptr + "/components/" + std::to_string(i), scope, rootIndex);
        }
        if (auto ov = e.find("overrides"); ov != e.end()) {
            if (!ov->is_object()) Fail(file, ptr + "/overrides", "an object keyed by object ids of the prefab", &*ov);
            for (auto it = ov->begin(); it != ov->end(); ++it) {
                std::string optr = ptr + "/overrides/" + EscapePointer(it.key());
                // The key is an id as the prefab knows it: "handle" leads to "door1/handle". For a
                // nested instance "lock/pin" works the same way and leads to "door1/lock/pin".
                std::string target = inner.Map(it.key());
                auto found = doc_.ids.find(target);
                // Finding the id is not enough. An object written in the scene with the literal id
                // "door1/extra" would match the key "extra" without belonging to the prefab; the
                // index range excludes it.
                if (found == doc_.ids.end() || static_cast<size_t>(found->second) < first ||
                    static_cast<size_t>(found->second) >= last) {
                    std::vector<std::string> ids;
                    // Offers the ids in the form an override key needs, with the instance prefix
                    // removed. Objects with generated ids lack that prefix and are left out.
                    for (size_t i = first; i < last; ++i) {
                        const std::string& gid = doc_.objects[i].id;
                        if (gid == inner.instId) ids.push_back(inner.rootLocal.empty() ? "(root has no id)" : inner.rootLocal);
                        else if (gid.rfind(inner.instId + "/", 0) == 0) ids.push_back(gid.substr(inner.instId.size() + 1));
                    }
                    Fail(file, optr, "an object id of prefab " + e["prefab"].get<std::string>() + " (" + JoinKeys(ids) + ")",
                         KeyJson(it.key()));
                }
                Override(it.value(), file, optr, scope, found->second);
            }
        }
        if (auto kids = e.find("children"); kids != e.end()) {
            if (!kids->is_array()) Fail(file, ptr + "/children", "an array of objects", &*kids);
            // These children hang below the prefab's root but belong to this file: their ids get
            // no instance prefix, and they lie outside the range that overrides can reach.
            for (size_t i = 0; i < kids->size(); ++i)
                Element((*kids)[i], file, ptr + "/children/" + std::to_string(i), rootIndex, scope, nullptr);
        }
        return rootIndex;
    }

    // Here "components" is an object keyed by type, not an array as elsewhere, because it picks
    // components that already exist.
    void Override(const Json& o, int file, const std::string& ptr, const Scope& scope, int target) {
        if (!o.is_object()) Fail(file, ptr, "an object of overrides", &o);
        CheckKeys(o, kOverrideKeys, file, ptr, "an override");
        Properties(o, file, ptr, doc_.objects[static_cast<size_t>(target)]);
        auto comps = o.find("components");
        if (comps == o.end()) return;
        if (!comps->is_object()) Fail(file, ptr + "/components", "an object keyed by component type", &*comps);
        for (auto it = comps->begin(); it != comps->end(); ++it) {
            std::string cptr = ptr + "/components/" + EscapePointer(it.key());
            ObjectSpec& obj = doc_.objects[static_cast<size_t>(target)];
            ComponentSpec* cs = nullptr;
            std::vector<std::string> have;
            // The first component whose type or base type has this name is taken. The loop runs on
            // after a match, so that have lists all components, but the test on cs keeps later
            // ones from replacing it.
            for (auto& c : obj.components) {
                have.push_back(c.type->name);
                for (const TypeInfo* t = c.type; t && !cs; t = t->base)
                    if (t->name == it.key()) cs = &c;
            }
            if (!cs)
                Fail(file, cptr, "a component of the prefab object (" + (have.empty() ? std::string("it has none") : JoinKeys(have)) + ")",
                     KeyJson(it.key()));
            const Json& body = it.value();
            if (!body.is_object()) Fail(file, cptr, "an object {\"enabled\", \"fields\"}", &body);
            for (auto k = body.begin(); k != body.end(); ++k)
                if (k.key() != "enabled" && k.key() != "fields")
                    Fail(file, cptr + "/" + EscapePointer(k.key()), "a key of a component override (enabled, fields)",
                         KeyJson(k.key()));
            if (auto en = body.find("enabled"); en != body.end()) {
                if (!en->is_boolean()) Fail(file, cptr + "/enabled", "a boolean", &*en);
                cs->enabled = en->get<bool>();
            }
            // Values go through the same path as in a component, in the scope of the overriding
            // file, and replace the prefab's entries for those fields.
            if (auto f = body.find("fields"); f != body.end()) Fields(*f, file, cptr + "/fields", scope, *cs);
        }
    }

    // Codecs of arrays, records and events prefix their message with "[i]: " or "key: "; follow
    // those into the value so that the pointer names the innermost offending part.
    static const Json* Narrow(const Json& value, std::string& ptr, std::string& err) {
        const Json* v = &value;
        for (;;) {
            // For an array whose element 2 has a bad "x", the text "[2]: x: expected a number"
            // adds "/2" here and "/x" in the next turn, leaving "expected a number".
            if (err.size() > 3 && err[0] == '[' && v->is_array()) {
                size_t close = err.find("]: ");
                if (close == std::string::npos) break;
                size_t idx = 0;
                try {
                    idx = std::stoul(err.substr(1, close - 1));
                } catch (...) {
                    break;
                }
                // An index or key that the value does not have means the text only looks like a
                // prefix; the walk stops and the rest stands as the message.
                if (idx >= v->size()) break;
                ptr += "/" + std::to_string(idx);
                v = &(*v)[idx];
                err = err.substr(close + 3);
                continue;
            }
            if (v->is_object()) {
                // A quoted key is read up to its closing quote, so it may itself contain ": ".
                bool quoted = !err.empty() && err[0] == '"';
                size_t end = quoted ? err.find("\": ") : err.find(": ");
                if (end == std::string::npos) break;
                std::string key = quoted ? err.substr(1, end - 1) : err.substr(0, end);
                if (!v->contains(key)) break;
                ptr += "/" + EscapePointer(key);
                v = &(*v)[key];
                err = err.substr(end + (quoted ? 3 : 2));
                continue;
            }
            break;
        }
        return v;
    }

    // Sees each field after all overrides, with the document complete, and refuses at the first
    // bad value.
    void CheckFields() {
        DocCheck ctx(doc_);
        for (const auto& o : doc_.objects)
            for (const auto& c : o.components)
                for (const auto& f : c.fields) {
                    std::string err = f.info->check(*f.value, ctx, f.pointer);
                    if (!err.empty()) {
                        uses_.clear();
                        std::string ptr = f.pointer;
                        const Json* v = Narrow(*f.value, ptr, err);
                        Fail(f.file, ptr, err, v);
                    }
                }
    }

    SceneDoc& doc_;
    // The file index and pointer where each id was first given, kept for the message about a
    // duplicate.
    std::unordered_map<std::string, std::pair<int, std::string>> where_;
    std::vector<std::string> stack_;
    std::vector<std::pair<int, std::string>> uses_;
    std::map<std::string, int> prefabFiles_;
    // Points at strings owned elsewhere: entry 0 at the text given to the constructor, the others
    // into prefabTexts_.
    std::vector<const std::string*> texts_;  // by file index
    // A deque because push_back leaves its elements in place; in a vector, growth would leave the
    // pointers in texts_ dangling.
    std::deque<std::string> prefabTexts_;
    int autoId_ = 0;
};

// A null text means that label is a path to read; otherwise label only names the text in messages.
// Just Refusal is caught, so other exceptions, such as a failed allocation, pass through to the
// caller.
SceneBuild Build(const std::string& label, const std::string* text, bool prefab) {
    SceneBuild out;
    auto doc = std::make_shared<SceneDoc>();
    doc->files.push_back(label);
    try {
        // Declared outside the if because the Builder keeps a pointer to the text until the build
        // is done.
        std::string read;
        if (!text) {
            if (!ReadText(label, read)) {
                SceneError e;
                e.file = label;
                e.message = "Scene file " + label + " refused: expected a readable file (it does not exist or cannot be read)";
                throw Refusal{e};
            }
            text = &read;
        }
        doc->sources.push_back(ParseText(*text, label));
        Builder b(*doc, *text);
        if (prefab) b.Prefab(*doc->sources[0], 0);
        else b.Scene(*doc->sources[0], 0);
        // Reached only when nothing was refused, so a caller never gets a half-built document next
        // to an error.
        out.doc = std::move(doc);
    } catch (const Refusal& r) {
        out.error = r.error;
    }
    return out;
}

}  // namespace

SceneBuild BuildSceneFile(const std::string& path) { return Build(path, nullptr, false); }
SceneBuild BuildPrefabFile(const std::string& path) { return Build(path, nullptr, true); }
SceneBuild BuildSceneText(const std::string& text, const std::string& label) { return Build(label, &text, false); }
int SceneDocObjectCount(const SceneDoc& doc) { return static_cast<int>(doc.objects.size()); }

// ---------------------------------------------------------------- creating objects

namespace {
// Resolves the document's ids to the objects just created for them, so two creations from one
// document do not refer to each other's objects.
class IdMap : public ReadContext {
public:
    explicit IdMap(std::unordered_map<std::string, GameObject*> m) : m_(std::move(m)) {}
    GameObject* ResolveObject(const std::string& id) const override {
        auto it = m_.find(id);
        return it == m_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::string, GameObject*> m_;
};
}  // namespace

std::vector<GameObject*> CreateObjects(const SceneDoc& doc, Scene* scene, Transform* parent) {
    return CreateObjectsPosed(doc, scene, parent, nullptr, nullptr);
}

std::vector<GameObject*> CreateObjectsPosed(const SceneDoc& doc, Scene* scene, Transform* parent, const Vec3* position,
                                            const Quat* rotation) {
    // Works in two passes: all objects and components first, field values second, so that a field
    // can refer to an object further down the list. When position is given, rotation must be given
    // too, as both are dereferenced together. The return value holds only the roots, in document
    // order.
    Engine& e = Engine::Get();
    // A parent decides the scene; the scene argument counts only without one.
    if (parent) scene = parent->gameObject().scene();
    std::vector<GameObject*> made(doc.objects.size(), nullptr);
    std::vector<std::vector<Component*>> comps(doc.objects.size());
    std::unordered_map<std::string, GameObject*> byId;
    byId.reserve(doc.objects.size());
    std::vector<GameObject*> roots;
    e.BeginBatch();
    for (size_t i = 0; i < doc.objects.size(); ++i) {
        const ObjectSpec& s = doc.objects[i];
        GameObject* g = e.CreateObject(s.name, scene);
        made[i] = g;
        byId[s.id] = g;
        g->SetTag(s.tag);
        g->SetLayer(s.layer);
        // The parent has a smaller index, so its entry in made is already filled.
        if (s.parent >= 0) {
            g->transform().SetParent(&made[static_cast<size_t>(s.parent)]->transform(), false);
        } else {
            if (parent) g->transform().SetParent(parent, false);
            roots.push_back(g);
        }
        // The local pose is set after the parent, so the file's values stand whatever SetParent
        // did to it.
        g->transform().SetLocalPosition(s.position);
        g->transform().SetLocalRotation(s.rotation);
        g->transform().SetLocalScale(s.scale);
        // The given pose is a world pose and replaces the file's position and rotation on the
        // roots; their scale stays. With several roots, each ends up at the same place.
        if (s.parent < 0 && position) g->transform().SetPositionAndRotation(*position, *rotation);
        if (!s.active) g->SetActive(false);
        for (const auto& cs : s.components) {
            Component* c = g->AddComponent(cs.type->name);
            if (c && !cs.enabled) c->SetEnabled(false);
            // A null is stored too, so that comps[i][k] keeps matching entry k of the declared
            // components below.
            comps[i].push_back(c);
        }
    }
    IdMap ctx(std::move(byId));
    for (size_t i = 0; i < doc.objects.size(); ++i) {
        const auto& declared = doc.objects[i].components;
        for (size_t k = 0; k < declared.size(); ++k) {
            Component* c = comps[i][k];
            if (!c) continue;
            // No error comes back from here; the values passed CheckFields when the document was
            // built.
            for (const auto& f : declared[k].fields) f.info->read(static_cast<void*>(c), *f.value, ctx);
        }
    }
    e.EndBatch();
    return roots;
}

// ---------------------------------------------------------------- clones

namespace {
// While a clone's fields are written every referenced object gets a number; reading them back, a
// number names the copy when its object was copied, else the object itself.
class CloneRefs : public ReadContext, public WriteContext {
public:
    // From original to copy. It must be complete before the first field is read, or a reference
    // inside the clone would resolve to the original.
    std::unordered_map<const GameObject*, GameObject*> copies;

    // Numbers run from 0 in the order of first mention, and the same object gets the same number
    // again.
    std::string ObjectId(GameObject& g) const override {
        auto [it, fresh] = ids_.emplace(&g, seen_.size());
        if (fresh) seen_.push_back(&g);
        return std::to_string(it->second);
    }
    GameObject* ResolveObject(const std::string& id) const override {
        // Accepts only what ObjectId can have produced. Eighteen digits fit into 64 bits, so
        // stoull cannot overflow.
        if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return nullptr;
        size_t n = std::stoull(id);
        if (n >= seen_.size()) return nullptr;
        GameObject* g = seen_[n];
        // If the clone holds a door and the door refers to a lamp outside, the number of the door
        // leads to its copy and that of the lamp to the lamp itself.
        auto it = copies.find(g);
        return it == copies.end() ? g : it->second;
    }

private:
    // Mutable because ObjectId is const in the interface and still has to hand out new numbers.
    mutable std::unordered_map<const GameObject*, size_t> ids_;
    mutable std::vector<GameObject*> seen_;
};
}  // namespace

namespace {
GameObject* CloneImpl(GameObject& original, Transform* parent, const Vec3* position, const Quat* rotation) {
    Engine& e = original.engine();
    std::vector<GameObject*> src;
    std::vector<int> parentOf;
    // Lists the tree, parents first, before anything is created. Without that, cloning an object
    // below itself would find the new copy among the children and copy it again. A destroyed child
    // is left out together with all below it.
    std::function<void(GameObject&, int)> collect = [&](GameObject& g, int p) {
        int me = static_cast<int>(src.size());
        src.push_back(&g);
        parentOf.push_back(p);
        for (Transform* c : g.transform().children())
            if (!c->gameObject().destroyed()) collect(c->gameObject(), me);
    };
    collect(original, -1);

    Scene* scene = parent ? parent->gameObject().scene() : original.scene();
    std::vector<GameObject*> made(src.size());
    std::vector<std::vector<std::pair<Component*, Component*>>> pairs(src.size());
    CloneRefs refs;
    e.BeginBatch();
    for (size_t i = 0; i < src.size(); ++i) {
        GameObject& s = *src[i];
        GameObject* g = e.CreateObject(s.name(), scene);
        made[i] = g;
        refs.copies[&s] = g;
        g->SetTag(s.tag());
        g->SetLayer(s.layer());
        if (parentOf[i] >= 0) g->transform().SetParent(&made[static_cast<size_t>(parentOf[i])]->transform(), false);
        else if (parent) g->transform().SetParent(parent, false);
        // Without a parent the copy becomes a root, so it takes the world pose to appear where the
        // original is: a local position of 1 below an unrotated, unscaled parent at 10 becomes 11.
        // With a parent, the local values are kept and apply relative to that new parent.
        if (i == 0 && !parent) {
            g->transform().SetLocalPosition(s.transform().position());
            g->transform().SetLocalRotation(s.transform().rotation());
            g->transform().SetLocalScale(s.transform().lossyScale());
        } else {
            g->transform().SetLocalPosition(s.transform().localPosition());
            g->transform().SetLocalRotation(s.transform().localRotation());
            g->transform().SetLocalScale(s.transform().localScale());
        }
        // Only the top object takes the given pose; the others follow it through their local
        // values.
        if (i == 0 && position) g->transform().SetPositionAndRotation(*position, *rotation);
        if (!s.activeSelf()) g->SetActive(false);
        for (const auto& c : s.components()) {
            if (c->destroyed()) continue;
            const TypeInfo* t = c->typeInfo();
            if (!t || !t->create) {
                Log::Warning("Clone: " + s.name() + " has a component of an unregistered type; it is not copied");
                continue;
            }
            Component* copy = g->AddComponent(t->name);
            if (!copy) continue;
            if (!c->enabled()) copy->SetEnabled(false);
            // Remembers which copy belongs to which original. Field values wait until all objects
            // exist.
            pairs[i].push_back({c.get(), copy});
        }
    }

    struct Written {
        Component* to;
        const FieldInfo* field;
        Json value;
    };
    // All values are written out before the first is read back, so the copies receive the state
    // the originals had at one moment.
    std::vector<Written> written;
    {
        // The write function takes only the component, so the numbering reaches it through this
        // object, which lasts to the end of the block and is gone before reading starts.
        WriteContext::Use use(refs);
        for (auto& list : pairs)
            for (auto& [from, to] : list)
                for (const TypeInfo* t = from->typeInfo(); t; t = t->base)
                    for (const auto& f : t->fields) written.push_back({to, &f, f.write(static_cast<const void*>(from))});
    }
    for (auto& w : written) w.field->read(static_cast<void*>(w.to), w.value, refs);
    e.EndBatch();
    // collect lists the original first, so entry 0 is its copy.
    return made[0];
}
}  // namespace

GameObject* Clone(GameObject& original, Transform* parent) { return CloneImpl(original, parent, nullptr, nullptr); }

GameObject* Clone(GameObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
    return CloneImpl(original, parent, &position, &rotation);
}

// ---------------------------------------------------------------- lookups

GameObject* FindObjectByPath(const std::string& path) {
    // Gives null without an engine, for an empty path and when nothing matches.
    Engine* e = Engine::TryGet();
    if (!e || path.empty()) return nullptr;
    std::string_view p = path;
    // The leading slash is optional: "/World/Door/Handle" and "World/Door/Handle" both look for a
    // root "World" and pass "Door/Handle" on to Transform::Find.
    if (p.front() == '/') p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
    // The active scene comes first, so it wins when several scenes have an object at the same
    // path.
    std::vector<Scene*> order;
    if (e->activeScene()) order.push_back(e->activeScene());
    for (const auto& s : e->scenes())
        if (s.get() != e->activeScene()) order.push_back(s.get());
    for (Scene* s : order)
        for (GameObject* g : s->GetRootGameObjects()) {
            if (g->name() != first) continue;
            // A match on the root's name alone does not end the search when more path follows. If
            // "Door" is not below the first "World", the next root of that name is tried.
            if (rest.empty()) return g;
            if (Transform* t = g->transform().Find(rest)) return &t->gameObject();
        }
    return nullptr;
}

}  // namespace engine
