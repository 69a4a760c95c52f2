// Reading scene and prefab files: parse, expand prefab instances with their overrides, check every
// value against the registry. A refused file creates nothing; the refusal names its line and column.
#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <tuple>

#include "engine/reflect/batch.h"
#include "engine/reflect/json_text.h"
#include "json_position.h"
#include "scene_doc.h"

namespace engine {

namespace {

struct Refusal {
    SceneError error;
};

std::string Short(const Json& j) { return JsonPreview(j, 60); }

std::string JoinKeys(const std::vector<std::string>& keys) {
    std::string s;
    for (const auto& k : keys) s += (s.empty() ? "" : ", ") + k;
    return s;
}

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // One read into a string of the file's size (a stream copy went through the buffer twice); anything
    // unusual (not a regular file, a file that changed size while read) takes the stream copy, as before.
    std::error_code ec;
    const auto size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    if (!ec && size > 0) {
        out.resize(static_cast<size_t>(size));
        if (in.read(out.data(), static_cast<std::streamsize>(size)) && in.peek() == std::char_traits<char>::eof())
            return true;
        in.clear();
        in.seekg(0);
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Parses JSON, turning any refusal of the text (syntax, a number outside the double range, nesting
// too deep) into a refusal with its pointer, line and column.
std::shared_ptr<const Json> ParseText(const std::string& text, const std::string& label) {
    auto j = std::make_shared<Json>();
    JsonTextError err;
    if (ParseJsonText(text, *j, err)) return j;
    SceneError e;
    e.file = label;
    e.pointer = err.pointer;
    e.line = err.line;
    e.column = err.column;
    e.message = "Scene file " + label + " refused at " + (err.pointer.empty() ? "/" : err.pointer) + " (line " +
                std::to_string(err.line) + ", column " + std::to_string(err.column) +
                "): malformed JSON: " + err.detail;
    throw Refusal{e};
}

// Whether a scene of `bytes` expands in runs on several threads. On a few cores the expansion on the
// loading thread overlaps the prefabs' reading on the others, which runs would only compete with (a
// level on two cores loaded slower in runs).
bool ExpandsInRuns(size_t bytes, const SceneSplit& split) {
    constexpr size_t kFewestCores = 4;
    return bytes >= split.textBytes && (split.runObjects != 0 || LoadWorkerCount() >= kFewestCores);
}

// A prefab name that stays inside assets/prefabs (no way up, no absolute path); `name` is not empty.
bool PrefabNameInside(const std::string& name) { return name.find("..") == std::string::npos && name.front() != '/'; }

// A prefab file read and parsed ahead, on a worker, while the file that names it is parsed. `json` is
// empty when the text was refused (or never read): the builder then reads and parses it itself, so a
// refusal reads exactly as without the early start.
// What a prefab file's elements make, as far as the file itself tells: the objects and automatic ids of
// each element of more than one object or using prefabs, and the prefabs it uses (how many instances
// of each, in the order of their first use). Counted on the worker that parsed the file, beside the
// loading thread, which adds the sizes of the prefabs used when it counts the runs of a large scene.
struct PrefabShape {
    struct Piece {
        int objects = 0;
        int autos = 0;
        std::vector<std::pair<std::string, int>> uses;
    };
    std::unordered_map<const Json*, Piece> pieces;
    Piece root;            // the root (one object, its id the instance's) and everything below it
    bool regular = false;  // false: the file has something a count cannot follow (its expansion refuses it)
};

// Adds what a child makes to its parent's count.
void AddShape(PrefabShape::Piece& to, const PrefabShape::Piece& c) {
    to.objects += c.objects;
    to.autos += c.autos;
    for (const auto& use : c.uses) {
        auto at = std::find_if(to.uses.begin(), to.uses.end(), [&](const auto& u) { return u.first == use.first; });
        if (at == to.uses.end()) to.uses.push_back(use);
        else at->second += use.second;
    }
}

// What one element makes; `ok` is cleared by anything the expansion would refuse. With `spread`, the
// element's children are counted in a batch, each into a shape of its own, joined in their order: the
// walk mostly waits on memory (every object's keys, just parsed on other threads), and the loading
// thread waits for it (the fleet's 9,101 objects took 6-7 ms on one thread).
PrefabShape::Piece ShapeOf(const Json& e, PrefabShape& shape, bool& ok, bool spread = false) {
    PrefabShape::Piece p;
    if (!e.is_object()) {
        ok = false;
        return p;
    }
    bool id = false;
    const Json* prefab = nullptr;
    const Json* kids = nullptr;
    for (auto it = e.begin(); it != e.end(); ++it) {
        const std::string& key = it.key();
        if (key.size() == 2) id = id || key == "id";
        else if (key.size() == 6 && key == "prefab") prefab = &it.value();
        else if (key.size() == 8 && key == "children") kids = &it.value();
    }
    p.autos = id ? 0 : 1;
    if (prefab) {
        if (!prefab->is_string() || prefab->get_ref<const std::string&>().empty()) {
            ok = false;
            return p;
        }
        p.uses.push_back({prefab->get<std::string>(), 1});
    } else {
        p.objects = 1;
    }
    if (kids) {
        if (!kids->is_array()) {
            ok = false;
            return p;
        }
        const auto& list = kids->get_ref<const Json::array_t&>();
        if (spread && list.size() > 1) {
            struct ChildCount {
                PrefabShape::Piece piece;
                PrefabShape shape;
                bool ok = true;
            };
            std::vector<ChildCount> counts(list.size());
            RunBatch(counts.size(), [&](size_t k) {
                ChildCount& count = counts[k];
                try {
                    count.piece = ShapeOf(list[k], count.shape, count.ok);
                } catch (const std::bad_alloc&) {
                    count.ok = false;  // not counted: the builder counts the file itself
                }
            });
            for (ChildCount& count : counts) {
                if (!count.ok) {
                    ok = false;
                    return p;
                }
                AddShape(p, count.piece);
                shape.pieces.merge(count.shape.pieces);
            }
        } else {
            for (const Json& k : list) {
                PrefabShape::Piece c = ShapeOf(k, shape, ok);
                if (!ok) return p;
                AddShape(p, c);
            }
        }
    }
    if (p.objects > 1 || !p.uses.empty()) shape.pieces[&e] = p;
    return p;
}

std::shared_ptr<const PrefabShape> ShapeOfPrefab(const Json& file) {
    auto shape = std::make_shared<PrefabShape>();
    if (!file.is_object()) return shape;
    auto root = file.find("root");
    if (root == file.end() || !root->is_object() || root->contains("prefab")) return shape;
    bool ok = true;
    PrefabShape::Piece whole = ShapeOf(*root, *shape, ok, true);
    if (!ok) return shape;
    whole.autos -= root->contains("id") ? 0 : 1;  // the root takes the instance's id
    shape->root = std::move(whole);
    shape->regular = true;
    return shape;
}

struct Early {
    bool read = false;
    std::string text;
    std::shared_ptr<const Json> json;
    std::shared_ptr<const PrefabShape> shape;  // of a large prefab only
};
using EarlyPrefabs = std::map<std::string, std::future<Early>>;

// The prefabs a file's text names ("prefab": "Name" as the file writes it), each started on a worker.
// Only a head start: the builder still decides which prefabs it loads, in its own order; a name found
// inside some other string costs a wasted parse, nothing more.
// `count`: the scene expands in runs, and a large prefab is counted as it is read.
EarlyPrefabs StartPrefabs(const std::string& text, bool count) {
    // Levels place a handful of prefabs; past that, the rest are read in turn.
    constexpr size_t kMaxEarly = 8;
    EarlyPrefabs out;
    static const std::string kKey = "\"prefab\"";
    const std::boyer_moore_horspool_searcher find(kKey.begin(), kKey.end());
    for (auto hit = std::search(text.begin(), text.end(), find); hit != text.end() && out.size() < kMaxEarly;
         hit = std::search(hit + 1, text.end(), find)) {
        size_t i = static_cast<size_t>(hit - text.begin()) + kKey.size();
        auto space = [&] {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t')) ++i;
        };
        space();
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        space();
        if (i >= text.size() || text[i] != '"') continue;
        size_t end = text.find_first_of("\"\\", i + 1);
        if (end == std::string::npos || text[end] != '"') continue;
        std::string name = text.substr(i + 1, end - i - 1);
        if (name.empty() || !PrefabNameInside(name) || out.count(name)) continue;
        std::string path = Assets::PrefabPath(name);
        try {
            out.emplace(name, std::async(std::launch::async, [path, count] {
                            Early e;
                            e.read = ReadText(path, e.text);
                            if (!e.read) return e;
                            auto j = std::make_shared<Json>();
                            JsonTextError err;
                            if (!ParseJsonText(e.text, *j, err)) return e;
                            // A large prefab (the fleet) is counted here too, while the data is at hand.
                            if (count && e.text.size() >= kLargeJsonText) e.shape = ShapeOfPrefab(*j);
                            e.json = std::move(j);
                            return e;
                        }));
        } catch (const std::system_error&) {
            break;  // no thread to be had: the builder reads them in turn
        }
    }
    return out;
}

struct Scope {
    bool identity = true;
    std::string instId;     // id of the instance root
    std::string rootLocal;  // the prefab root's own id in its file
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

class NoObjects : public CheckContext {
public:
    bool HasObject(const std::string&, const std::string&) const override { return false; }
};

class DocCheck : public CheckContext {
public:
    explicit DocCheck(const SceneDoc& d) : d_(d) {}
    bool HasObject(const std::string& id, const std::string& componentType) const override {
        auto it = d_.ids.find(id);
        if (it == d_.ids.end()) return false;
        if (componentType.empty()) return true;
        for (const auto& c : d_.objects[static_cast<size_t>(it->second)].components)
            for (const TypeInfo* t = c.type; t; t = t->base)
                if (t->name == componentType) return true;
        return false;
    }
    bool HasAsset(const std::string& kind, const std::string& name) const override {
        std::error_code ec;
        if (kind == "prefab") return std::filesystem::exists(Assets::PrefabPath(name), ec);
        if (kind == "scene") return std::filesystem::exists(Assets::ScenePath(name), ec);
        return true;
    }
    bool HasChildPath(const std::string& path, const std::string& componentType) const override {
        int at = current_;
        if (at < 0) return false;
        for (size_t start = 0; !path.empty();) {
            size_t slash = path.find('/', start);
            std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            // Children follow their parent in the list, in child order: the first match is the one Find takes.
            int next = -1;
            for (size_t i = static_cast<size_t>(at) + 1; i < d_.objects.size() && next < 0; ++i)
                if (d_.objects[i].parent == at && d_.objects[i].name == part) next = static_cast<int>(i);
            if (next < 0) return false;
            at = next;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return componentType.empty() || Carries(at, componentType);
    }
    // The object whose fields are being checked, for child paths.
    void SetCurrent(int object) { current_ = object; }

private:
    bool Carries(int object, const std::string& componentType) const {
        for (const auto& c : d_.objects[static_cast<size_t>(object)].components)
            for (const TypeInfo* t = c.type; t; t = t->base)
                if (t->name == componentType) return true;
        return false;
    }

    const SceneDoc& d_;
    int current_ = -1;
};

const std::vector<std::string> kObjectKeys = {"id",     "name",      "tag",        "layer",
                                              "active", "transform", "components", "children"};
const std::vector<std::string> kInstanceKeys = {"prefab", "id",        "name",       "tag",      "layer",
                                                "active", "transform", "components", "children", "overrides"};
// Places in those lists; name, tag, layer, active and transform follow each other in every one.
constexpr size_t kObjectId = 0, kObjectName = 1, kObjectComponents = 6, kObjectChildren = 7;
constexpr size_t kInstanceName = 2, kInstanceComponents = 7;
const std::vector<std::string> kOverrideKeys = {"name", "tag", "layer", "active", "transform", "components"};
const std::vector<std::string> kComponentKeys = {"type", "enabled", "fields"};
const std::vector<std::string> kTransformKeys = {"position", "rotation", "scale"};

// Far past any level the game has (under a thousand objects, six levels deep), low enough that a
// small file of prefabs that include each other many times is refused before it fills the memory.
constexpr size_t kMaxObjects = 100000;
constexpr int kMaxObjectDepth = 48;
// JSON values placed in prefab instances (copied, with their references renamed, where they hold
// any), counted in values.
constexpr size_t kMaxCopiedValues = 8000000;
// Names and tags are copied into every instance too: far longer than any label, short enough that
// the largest scene stays small.
constexpr size_t kMaxNameLength = 1024;

// The number of JSON values in `j`; `refs` is set when one of them is a reference ({"ref": ...}).
size_t CountValues(const Json& j, bool& refs) {
    size_t n = 1;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "ref" && it.value().is_string()) refs = true;
            n += CountValues(it.value(), refs);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) n += CountValues(v, refs);
    }
    return n;
}

class Builder {
public:
    // `text` is the file's own text (file 0), kept for placing a refusal on its line.
    Builder(SceneDoc& doc, const std::string& text, EarlyPrefabs early = {}, const SceneSplit& split = {})
        : doc_(doc), early_(std::move(early)), split_(split) {
        texts_.push_back(&text);
    }

    void Scene(const Json& root, int file) {
        if (!root.is_object()) Fail(file, "", "an object {\"objects\": [...]}", &root);
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "objects" && it.key() != "comment")
                Fail(file, "/" + JsonPointerToken(it.key()), "a scene key (objects, comment)", KeyJson(it.key()));
        auto objs = root.find("objects");
        if (objs == root.end()) Fail(file, "", "a key \"objects\" with the list of root objects", &root);
        if (!objs->is_array()) Fail(file, "/objects", "an array of objects", &*objs);
        if (split_.runs) *split_.runs = 0;
        if (!ExpandsInRuns(texts_[static_cast<size_t>(file)]->size(), split_) || !ExpandOnWorkers(*objs)) {
            Scope scope;
            for (size_t i = 0; i < objs->size(); ++i)
                Element((*objs)[i], file, "/objects/" + std::to_string(i), -1, scope, nullptr);
        }
        CheckFields();
    }

    void Prefab(const Json& root, int file) {
        const Json& r = PrefabRoot(root, file);
        Scope scope;
        Element(r, file, "/root", -1, scope, nullptr);
        CheckFields();
    }

private:
    const Json* KeyJson(const std::string& key) {
        owned_->emplace_back(key);
        return &owned_->back();
    }

    [[noreturn]] void Fail(int file, const std::string& ptr, const std::string& expected, const Json* found) {
        // A run on a worker only tells that it was refused: the file is then expanded again on one thread,
        // which makes the refusal.
        if (worker_) throw Refusal{};
        SceneError e;
        e.file = doc_.files[static_cast<size_t>(file)];
        e.pointer = ptr;
        e.message = "Scene file " + e.file + " refused at " + (ptr.empty() ? "/" : ptr);
        if (static_cast<size_t>(file) < texts_.size() && texts_[static_cast<size_t>(file)]) {
            const std::string& text = *texts_[static_cast<size_t>(file)];
            size_t at = scene_detail::FindJsonPointer(text, ptr);
            if (at != std::string::npos) {
                scene_detail::LineColumn(text, at, e.line, e.column);
                e.message += " (line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ")";
            }
        }
        e.message += ": expected " + expected;
        if (found) e.message += ", found " + Short(*found);
        if (!uses_.empty())
            e.message += " (prefab used by " + doc_.files[static_cast<size_t>(uses_.front().first)] + " at " +
                         uses_.front().second + ")";
        throw Refusal{e};
    }

    // The values of an object's keys by their place in `allowed`, found in one walk of the object that
    // also refuses the first key not allowed (as CheckKeys does), instead of one lookup per key.
    struct Known {
        const Json* at[12] = {};
        const Json* operator[](size_t i) const { return at[i]; }
    };
    // `suffix` follows `ptr` in the pointer of `j` (built only for a refusal).
    Known Gather(const Json& j, const std::vector<std::string>& allowed, int file, const std::string& ptr,
                 const char* what, const char* suffix = "") {
        KR_ASSERT(allowed.size() <= std::size(Known{}.at), "more keys than Known holds");
        Known k;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto at = std::find(allowed.begin(), allowed.end(), it.key());
            if (at == allowed.end())
                Fail(file, ptr + suffix + "/" + JsonPointerToken(it.key()),
                     std::string("a key of ") + what + " (" + JoinKeys(allowed) + ")", KeyJson(it.key()));
            k.at[at - allowed.begin()] = &it.value();
        }
        return k;
    }

    void CheckKeys(const Json& j, const std::vector<std::string>& allowed, int file, const std::string& ptr,
                   const char* what) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
                Fail(file, ptr + "/" + JsonPointerToken(it.key()),
                     std::string("a key of ") + what + " (" + JoinKeys(allowed) + ")", KeyJson(it.key()));
    }

    const Json& PrefabRoot(const Json& root, int file) {
        if (!root.is_object()) Fail(file, "", "an object {\"root\": {...}}", &root);
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "root" && it.key() != "comment")
                Fail(file, "/" + JsonPointerToken(it.key()), "a prefab key (root, comment)", KeyJson(it.key()));
        auto r = root.find("root");
        if (r == root.end()) Fail(file, "", "a key \"root\" with the prefab's root object", &root);
        if (!r->is_object()) Fail(file, "/root", "an object", &*r);
        if (r->contains("prefab")) Fail(file, "/root/prefab", "a plain object as a prefab's root", &(*r)["prefab"]);
        return *r;
    }

    // The value a field of an instance reads: the prefab's own where it holds no reference, else a copy
    // with its references renamed. `ptr` and `key` place it (the component and the field's name).
    const Json* ValueIn(const Json& v, const Scope& scope, int file, const std::string& ptr, const std::string& key) {
        if (scope.identity) return &v;
        // Every instance of a prefab meets the same values: count each once per file build.
        auto [memo, fresh] = counted_.try_emplace(&v);
        if (fresh) memo->second.values = CountValues(v, memo->second.refs);
        copied_ += memo->second.values;
        if (copied_ > kMaxCopiedValues)
            Fail(file, ptr + "/fields/" + JsonPointerToken(key),
                 "prefab instances whose field values come to at most " + std::to_string(kMaxCopiedValues) +
                     " JSON values in all (the prefabs include each other too many times)",
                 nullptr);
        // A value without references reads the same in every instance: the prefab's own copy serves.
        if (!memo->second.refs) return &v;
        owned_->push_back(v);
        Rescope(owned_->back(), scope);
        return &owned_->back();
    }

    // `e` is the object as written in `file` at `ptr`; the first holder of an id is found again from it
    // only when a second one is refused.
    void AddId(const std::string& id, int index, int file, const std::string& ptr, const Json* found, const Json& e) {
        auto [it, fresh] = ids_->emplace(id, index);
        if (!fresh) {
            if (worker_) throw Refusal{};
            const auto& first = placed_[static_cast<size_t>(it->second)];
            std::string firstPtr;
            FindPointer(*doc_.sources[static_cast<size_t>(first.first)], first.second, firstPtr);
            Fail(file, ptr + "/id",
                 "an id unique in the file (\"" + id + "\" is already the id of " +
                     doc_.files[static_cast<size_t>(first.first)] + " " + firstPtr + "/id)",
                 found);
        }
        if (worker_) return;  // only a second holder's refusal needs the first one's place
        placed_.resize(std::max(placed_.size(), static_cast<size_t>(index) + 1));
        placed_[static_cast<size_t>(index)] = {file, &e};
    }

    int Element(const Json& e, int file, const std::string& ptr, int parent, const Scope& scope,
                const std::string* forcedId) {
        if (!e.is_object()) Fail(file, ptr, "an object", &e);
        if (e.contains("prefab")) return Instance(e, file, ptr, parent, scope);
        const Known k = Gather(e, kObjectKeys, file, ptr, "an object");
        int depth = parent < 0 ? 1 : DepthOf(parent) + 1;
        if (depth > kMaxObjectDepth)
            Fail(file, ptr, "objects nested at most " + std::to_string(kMaxObjectDepth) + " levels deep", nullptr);
        if (ObjectCount() >= kMaxObjects)
            Fail(file, ptr, "at most " + std::to_string(kMaxObjects) + " objects in a scene, prefab instances included",
                 nullptr);
        const int index = NewObject(depth);
        ObjectSpec* o = &Obj(index);
        o->parent = parent;
        const Json* idJson = k[kObjectId];
        if (const Json* id = idJson) {
            if (!id->is_string() || id->get_ref<const std::string&>().empty() ||
                id->get_ref<const std::string&>().size() > kMaxNameLength)
                Fail(file, ptr + "/id", "a non-empty string of at most " + std::to_string(kMaxNameLength) + " bytes",
                     id);
            o->id = forcedId ? *forcedId : scope.Map(id->get_ref<const std::string&>());
            o->name = id->get_ref<const std::string&>();
        } else {
            o->id = forcedId ? *forcedId : "#" + std::to_string(++autoId_);
        }
        AddId(o->id, index, file, ptr, idJson, e);
        Properties(&k.at[kObjectName], file, ptr, *o);
        // One pointer string per list, its index rewritten for each element.
        std::string at;
        auto place = [&](const char* list, size_t i) -> const std::string& {
            at.assign(ptr).append(list).append(std::to_string(i));
            return at;
        };
        if (const Json* comps = k[kObjectComponents]) {
            if (!comps->is_array()) Fail(file, ptr + "/components", "an array of components", comps);
            for (size_t i = 0; i < comps->size(); ++i)
                Component((*comps)[i], file, place("/components/", i), scope, index);
        }
        if (const Json* kids = k[kObjectChildren]) {
            if (!kids->is_array()) Fail(file, ptr + "/children", "an array of objects", kids);
            if (planning_) Plan(*kids, file, ptr + "/children/", index, scope);
            else
                for (size_t i = 0; i < kids->size(); ++i)
                    Element((*kids)[i], file, place("/children/", i), index, scope, nullptr);
        }
        return index;
    }

    // name, tag, layer, active and transform, shared by objects, instances and overrides.
    // `p` holds the values of name, tag, layer, active and transform in that order (null where absent).
    void Properties(const Json* const* p, int file, const std::string& ptr, ObjectSpec& o) {
        if (const Json* n = p[0]) {
            if (!n->is_string() || n->get_ref<const std::string&>().size() > kMaxNameLength)
                Fail(file, ptr + "/name", "a string of at most " + std::to_string(kMaxNameLength) + " bytes", n);
            o.name = n->get_ref<const std::string&>();
        }
        if (const Json* t = p[1]) {
            if (!t->is_string() || t->get_ref<const std::string&>().size() > kMaxNameLength)
                Fail(file, ptr + "/tag", "a string of at most " + std::to_string(kMaxNameLength) + " bytes", t);
            o.tag = t->get_ref<const std::string&>();
        }
        if (const Json* l = p[2]) {
            if (!l->is_number_integer() || l->get<long long>() < 0 || l->get<long long>() > 31)
                Fail(file, ptr + "/layer", "an integer from 0 to 31", l);
            o.layer = l->get<int>();
        }
        if (const Json* a = p[3]) {
            if (!a->is_boolean()) Fail(file, ptr + "/active", "a boolean", a);
            o.active = a->get<bool>();
        }
        if (const Json* t = p[4]) Transform(*t, file, ptr, o);
    }

    // `ptr` is the pointer of the object holding the transform.
    void Transform(const Json& t, int file, const std::string& ptr, ObjectSpec& o) {
        if (!t.is_object()) Fail(file, ptr + "/transform", "an object {position, rotation, scale}", &t);
        const Known k = Gather(t, kTransformKeys, file, ptr, "a transform", "/transform");
        NoObjects none;
        class NoRefs : public ReadContext {
        public:
            GameObject* ResolveObject(const std::string&) const override { return nullptr; }
        } noRefs;
        // The codecs of vectors and rotations never read the path: it is built for a refusal only.
        static const std::string kUnused;
        if (const Json* p = k[0]) {
            std::string err = FieldCodec<Vec3>::Check(*p, none, kUnused);
            if (!err.empty()) Fail(file, ptr + "/transform/position", err, &*p);
            FieldCodec<Vec3>::Read(*p, o.position, noRefs);
        }
        if (const Json* r = k[1]) {
            std::string err = FieldCodec<Quat>::Check(*r, none, kUnused);
            if (!err.empty()) Fail(file, ptr + "/transform/rotation", err, &*r);
            FieldCodec<Quat>::Read(*r, o.rotation, noRefs);
        }
        if (const Json* s = k[2]) {
            std::string err = FieldCodec<Vec3>::Check(*s, none, kUnused);
            if (!err.empty()) Fail(file, ptr + "/transform/scale", err, &*s);
            FieldCodec<Vec3>::Read(*s, o.scale, noRefs);
        }
    }

    // `ptr` is the component's pointer; the type's own ("/type") is built for a refusal only.
    const TypeInfo* ComponentType(const Json& type, int file, const std::string& ptr) {
        if (!type.is_string()) Fail(file, ptr + "/type", "a component type name", &type);
        const TypeInfo* t = Registry::Get().Find(type.get_ref<const std::string&>());
        if (!t || !t->isComponent) Fail(file, ptr + "/type", "a registered component type", &type);
        if (!t->create) Fail(file, ptr + "/type", "a component type that can be created (this one is abstract)", &type);
        return t;
    }

    void Component(const Json& c, int file, const std::string& ptr, const Scope& scope, int object) {
        if (!c.is_object()) Fail(file, ptr, "a component {\"type\", \"fields\"}", &c);
        const Known k = Gather(c, kComponentKeys, file, ptr, "a component");
        const Json* type = k[0];
        if (!type) Fail(file, ptr, "a key \"type\" naming the component type", &c);
        ComponentSpec cs;
        cs.type = ComponentType(*type, file, ptr);
        if (const Json* en = k[1]) {
            if (!en->is_boolean()) Fail(file, ptr + "/enabled", "a boolean", en);
            cs.enabled = en->get<bool>();
        }
        if (const Json* f = k[2]) Fields(*f, file, ptr, scope, cs);
        Obj(object).components.push_back(std::move(cs));
    }

    // `ptr` is the pointer of the component (or component override) holding the fields object; the
    // pointers below it are only built for a refusal (CheckFields finds a field's again from the value's
    // place in its file).
    void Fields(const Json& f, int file, const std::string& ptr, const Scope& scope, ComponentSpec& cs) {
        if (!f.is_object()) Fail(file, ptr + "/fields", "an object of field values", &f);
        for (auto it = f.begin(); it != f.end(); ++it) {
            const FieldInfo* info = cs.type->FindField(it.key());
            if (!info) {
                std::vector<std::string> names;
                for (const TypeInfo* t = cs.type; t; t = t->base)
                    for (const auto& fi : t->fields) names.push_back(fi.name);
                Fail(file, ptr + "/fields/" + JsonPointerToken(it.key()),
                     "a field of " + cs.type->name + " (" +
                         (names.empty() ? std::string("it has none") : JoinKeys(names)) + ")",
                     KeyJson(it.key()));
            }
            FieldSpec fs{info, ValueIn(it.value(), scope, file, ptr, it.key()), &it.value(), file};
            bool replaced = false;
            for (auto& old : cs.fields)
                if (old.info == info) {
                    old = fs;
                    replaced = true;
                }
            if (!replaced) cs.fields.push_back(fs);
        }
    }

    int LoadPrefab(const Json& nameJson, int file, const std::string& ptr) {
        if (!nameJson.is_string() || nameJson.get_ref<const std::string&>().empty())
            Fail(file, ptr, "a prefab name", &nameJson);
        std::string name = nameJson.get<std::string>();
        if (!PrefabNameInside(name)) Fail(file, ptr, "a prefab name inside assets/prefabs", &nameJson);
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end())
            Fail(file, ptr, "a prefab that does not contain itself (\"" + name + "\" is being expanded)", &nameJson);
        if (auto it = prefabFiles_.find(name); it != prefabFiles_.end()) return it->second;
        if (worker_) throw Refusal{};  // every prefab of a run was loaded while the runs were counted
        std::string path = Assets::PrefabPath(name);
        std::string text;
        std::shared_ptr<const Json> parsed;
        std::shared_ptr<const PrefabShape> shape;
        bool read = false;
        if (auto early = early_.find(name); early != early_.end()) {
            Early got = early->second.get();
            early_.erase(early);
            read = got.read;
            text = std::move(got.text);
            parsed = std::move(got.json);
            shape = std::move(got.shape);
        }
        if (!read && !ReadText(path, text))
            Fail(file, ptr, "a prefab in assets/prefabs (no file " + path + ")", &nameJson);
        // Parsed before it is listed: a prefab refused here is listed nowhere, and a later try (the
        // expansion on one thread after the runs were counted) lists it in the same place.
        if (!parsed) parsed = ParseText(text, path);
        int index = static_cast<int>(doc_.files.size());
        doc_.files.push_back(path);
        doc_.sources.push_back(std::move(parsed));
        prefabTexts_.push_back(std::move(text));
        texts_.resize(doc_.files.size(), nullptr);
        texts_[static_cast<size_t>(index)] = &prefabTexts_.back();
        prefabFiles_[name] = index;
        if (shape && shape->regular) {
            shapes_.resize(doc_.files.size());
            shapes_[static_cast<size_t>(index)] = std::move(shape);
        }
        return index;
    }

    int Instance(const Json& e, int file, const std::string& ptr, int parent, const Scope& scope) {
        const Known k = Gather(e, kInstanceKeys, file, ptr, "a prefab instance");
        int pfile = LoadPrefab(e["prefab"], file, ptr + "/prefab");
        const Json& root = PrefabRoot(*doc_.sources[static_cast<size_t>(pfile)], pfile);
        std::string local;
        if (auto id = e.find("id"); id != e.end()) {
            if (!id->is_string() || id->get_ref<const std::string&>().empty() ||
                id->get_ref<const std::string&>().size() > kMaxNameLength)
                Fail(file, ptr + "/id", "a non-empty string of at most " + std::to_string(kMaxNameLength) + " bytes",
                     &*id);
            local = id->get<std::string>();
        } else {
            local = "#" + std::to_string(++autoId_);
        }
        Scope inner;
        inner.identity = false;
        inner.instId = scope.Map(local);
        if (auto rid = root.find("id"); rid != root.end() && rid->is_string())
            inner.rootLocal = rid->get<std::string>();

        size_t first = ObjectCount();
        stack_.push_back(e["prefab"].get<std::string>());
        uses_.push_back({file, ptr});
        int rootIndex = Element(root, pfile, "/root", parent, inner, &inner.instId);
        uses_.pop_back();
        stack_.pop_back();
        size_t last = ObjectCount();

        // Planning the runs, the instance's own settings wait for its prefab's objects, made by the runs.
        if (planning_)
            tails_.push_back([this, &e, k, file, ptr, scope, inner, first, last, rootIndex] {
                InstanceTail(e, k, file, ptr, scope, inner, first, last, rootIndex);
            });
        else InstanceTail(e, k, file, ptr, scope, inner, first, last, rootIndex);
        if (auto kids = e.find("children"); kids != e.end()) {
            if (!kids->is_array()) Fail(file, ptr + "/children", "an array of objects", &*kids);
            if (planning_) Plan(*kids, file, ptr + "/children/", rootIndex, scope);
            else
                for (size_t i = 0; i < kids->size(); ++i)
                    Element((*kids)[i], file, ptr + "/children/" + std::to_string(i), rootIndex, scope, nullptr);
        }
        return rootIndex;
    }

    // The instance's own settings, applied to the prefab's objects [first, last) once they are made.
    void InstanceTail(const Json& e, const Known& k, int file, const std::string& ptr, const Scope& scope,
                      const Scope& inner, size_t first, size_t last, int rootIndex) {
        // The instance's own settings apply to the prefab's root, in the scope of this file.
        Properties(&k.at[kInstanceName], file, ptr, Obj(rootIndex));
        if (const Json* comps = k[kInstanceComponents]) {
            if (!comps->is_array()) Fail(file, ptr + "/components", "an array of components", comps);
            for (size_t i = 0; i < comps->size(); ++i)
                Component((*comps)[i], file, ptr + "/components/" + std::to_string(i), scope, rootIndex);
        }
        if (auto ov = e.find("overrides"); ov != e.end()) {
            if (!ov->is_object()) Fail(file, ptr + "/overrides", "an object keyed by object ids of the prefab", &*ov);
            for (auto it = ov->begin(); it != ov->end(); ++it) {
                std::string optr = ptr + "/overrides/" + JsonPointerToken(it.key());
                std::string target = inner.Map(it.key());
                auto found = ids_->find(target);
                if (found == ids_->end() || static_cast<size_t>(found->second) < first ||
                    static_cast<size_t>(found->second) >= last) {
                    std::vector<std::string> ids;
                    for (size_t i = first; i < last; ++i) {
                        const std::string& gid = Obj(static_cast<int>(i)).id;
                        if (gid == inner.instId)
                            ids.push_back(inner.rootLocal.empty() ? "(root has no id)" : inner.rootLocal);
                        else if (gid.rfind(inner.instId + "/", 0) == 0)
                            ids.push_back(gid.substr(inner.instId.size() + 1));
                    }
                    Fail(file, optr,
                         "an object id of prefab " + e["prefab"].get<std::string>() + " (" + JoinKeys(ids) + ")",
                         KeyJson(it.key()));
                }
                Override(it.value(), file, optr, scope, found->second);
            }
        }
    }

    void Override(const Json& o, int file, const std::string& ptr, const Scope& scope, int target) {
        if (!o.is_object()) Fail(file, ptr, "an object of overrides", &o);
        const Known known = Gather(o, kOverrideKeys, file, ptr, "an override");
        Properties(&known.at[0], file, ptr, Obj(target));
        const Json* comps = known[5];
        if (!comps) return;
        if (!comps->is_object()) Fail(file, ptr + "/components", "an object keyed by component type", &*comps);
        for (auto it = comps->begin(); it != comps->end(); ++it) {
            std::string cptr = ptr + "/components/" + JsonPointerToken(it.key());
            ObjectSpec& obj = Obj(target);
            ComponentSpec* cs = nullptr;
            for (auto& c : obj.components)
                for (const TypeInfo* t = c.type; t && !cs; t = t->base)
                    if (t->name == it.key()) cs = &c;
            if (!cs) {
                std::vector<std::string> have;
                for (const auto& c : obj.components) have.push_back(c.type->name);
                Fail(file, cptr,
                     "a component of the prefab object (" +
                         (have.empty() ? std::string("it has none") : JoinKeys(have)) + ")",
                     KeyJson(it.key()));
            }
            const Json& body = it.value();
            if (!body.is_object()) Fail(file, cptr, "an object {\"enabled\", \"fields\"}", &body);
            for (auto k = body.begin(); k != body.end(); ++k)
                if (k.key() != "enabled" && k.key() != "fields")
                    Fail(file, cptr + "/" + JsonPointerToken(k.key()),
                         "a key of a component override (enabled, fields)", KeyJson(k.key()));
            if (auto en = body.find("enabled"); en != body.end()) {
                if (!en->is_boolean()) Fail(file, cptr + "/enabled", "a boolean", &*en);
                cs->enabled = en->get<bool>();
            }
            if (auto f = body.find("fields"); f != body.end()) Fields(*f, file, cptr, scope, *cs);
        }
    }

    // Codecs of arrays, records and events prefix their message with "[i]: " or "key: "; follow
    // those into the value so that the pointer names the innermost offending part.
    static const Json* Narrow(const Json& value, std::string& ptr, std::string& err) {
        const Json* v = &value;
        for (;;) {
            if (err.size() > 3 && err[0] == '[' && v->is_array()) {
                size_t close = err.find("]: ");
                if (close == std::string::npos) break;
                size_t idx = 0;
                try {
                    idx = std::stoul(err.substr(1, close - 1));
                } catch (...) {
                    break;
                }
                if (idx >= v->size()) break;
                ptr += "/" + std::to_string(idx);
                v = &(*v)[idx];
                err = err.substr(close + 3);
                continue;
            }
            if (v->is_object()) {
                bool quoted = !err.empty() && err[0] == '"';
                size_t end = quoted ? err.find("\": ") : err.find(": ");
                if (end == std::string::npos) break;
                std::string key = quoted ? err.substr(1, end - 1) : err.substr(0, end);
                if (!v->contains(key)) break;
                ptr += "/" + JsonPointerToken(key);
                v = &(*v)[key];
                err = err.substr(end + (quoted ? 3 : 2));
                continue;
            }
            break;
        }
        return v;
    }

    // The pointer of `target` inside `root` ("" for the root itself), found by walking the tree: only
    // refusals need it, so no field carries its pointer while the file is checked.
    static bool FindPointer(const Json& at, const Json* target, std::string& ptr) {
        if (&at == target) return true;
        const size_t keep = ptr.size();
        if (at.is_object()) {
            for (auto it = at.begin(); it != at.end(); ++it) {
                ptr += "/" + JsonPointerToken(it.key());
                if (FindPointer(it.value(), target, ptr)) return true;
                ptr.resize(keep);
            }
        } else if (at.is_array()) {
            for (size_t i = 0; i < at.size(); ++i) {
                ptr += "/" + std::to_string(i);
                if (FindPointer(at[i], target, ptr)) return true;
                ptr.resize(keep);
            }
        }
        return false;
    }

    // The answers a check got from its context, so that a value met again (the same prefab value in
    // another instance) needs the check run again only when one of the answers would differ.
    struct Query {
        int kind;  // 0 object, 1 asset, 2 child path
        std::string a, b;
        bool answer;
    };
    class Recorder : public CheckContext {
    public:
        explicit Recorder(const CheckContext& inner) : inner_(inner) {}
        bool HasObject(const std::string& id, const std::string& type) const override {
            return Note(0, id, type, inner_.HasObject(id, type));
        }
        bool HasAsset(const std::string& kind, const std::string& name) const override {
            return Note(1, kind, name, inner_.HasAsset(kind, name));
        }
        bool HasChildPath(const std::string& path, const std::string& type) const override {
            return Note(2, path, type, inner_.HasChildPath(path, type));
        }
        mutable std::vector<Query> queries;

    private:
        bool Note(int kind, const std::string& a, const std::string& b, bool answer) const {
            queries.push_back({kind, a, b, answer});
            return answer;
        }
        const CheckContext& inner_;
    };
    static bool SameAnswers(const std::vector<Query>& qs, const CheckContext& ctx) {
        for (const Query& q : qs) {
            bool now = q.kind == 0   ? ctx.HasObject(q.a, q.b)
                       : q.kind == 1 ? ctx.HasAsset(q.a, q.b)
                                     : ctx.HasChildPath(q.a, q.b);
            if (now != q.answer) return false;
        }
        return true;
    }

    // Where a field sits: its object, component and place among the component's fields.
    struct FieldAt {
        size_t object = 0, component = 0, field = 0;
        bool operator<(const FieldAt& o) const {
            return std::tie(object, component, field) < std::tie(o.object, o.component, o.field);
        }
    };

    // Checks the fields of objects [begin, end) in order and stops at the first one refused (or whose
    // check throws), which it returns; `passed` remembers the object values that passed and the answers
    // they got. Checks are pure functions of the value and of what the context answers: an object value
    // (a record, an event, an animator controller) that passed once passes again with the same answers.
    // Scalars and arrays are cheaper to check than to look up.
    using Passed = std::unordered_map<const Json*, std::vector<std::vector<Query>>>;
    std::optional<FieldAt> FirstRefused(size_t begin, size_t end, Passed& passed) const {
        DocCheck ctx(doc_);
        static const std::string kNoPath;
        for (size_t i = begin; i < end; ++i) {
            ctx.SetCurrent(static_cast<int>(i));
            const auto& comps = doc_.objects[i].components;
            for (size_t c = 0; c < comps.size(); ++c)
                for (size_t k = 0; k < comps[c].fields.size(); ++k) {
                    const FieldSpec& f = comps[c].fields[k];
                    std::vector<std::vector<Query>>* seen = nullptr;
                    if (f.value->is_object() && !f.value->empty()) {
                        seen = &passed[f.value];
                        bool same = false;
                        for (const auto& qs : *seen)
                            if (SameAnswers(qs, ctx)) {
                                same = true;
                                break;
                            }
                        if (same) continue;
                    }
                    Recorder rec(ctx);
                    std::string err;
                    try {
                        err = f.info->check(*f.value, rec, kNoPath);
                    } catch (...) {
                        // Thrown again where the refusal is made, on the loading thread.
                        return FieldAt{i, c, k};
                    }
                    if (!err.empty()) return FieldAt{i, c, k};
                    if (seen && seen->size() < 4) seen->push_back(std::move(rec.queries));
                }
        }
        return std::nullopt;
    }

    // Refuses the file at a field that FirstRefused stopped at, as the check names it (a check that
    // throws throws again here, and the caller turns that into the refusal).
    [[noreturn]] void RefuseAt(const FieldAt& at) {
        DocCheck ctx(doc_);
        ctx.SetCurrent(static_cast<int>(at.object));
        const FieldSpec& f = doc_.objects[at.object].components[at.component].fields[at.field];
        uses_.clear();
        std::string ptr;
        FindPointer(*doc_.sources[static_cast<size_t>(f.file)], f.origin, ptr);
        // The check again with the value's place, for codecs that name it.
        std::string err = f.info->check(*f.value, ctx, ptr);
        const Json* v = Narrow(*f.value, ptr, err);
        Fail(f.file, ptr, err, v);
    }

    // ---- the expansion on several threads

    // What an element makes: its objects and the automatic ids it takes.
    struct Size {
        int objects = 0;
        int autos = 0;
    };
    static void Add(Size& to, const Size& s) {
        to.objects += s.objects;
        to.autos += s.autos;
        // Past the cap the file is refused: one thread finds where.
        if (to.objects > static_cast<int>(kMaxObjects)) throw Refusal{};
    }

    // Counts what an element makes, as its expansion would (exactly, for a file that is not refused),
    // loading the prefabs it uses in the order the expansion loads them. Anything unexpected is thrown as
    // a refusal, and the caller expands on one thread, which finds the refusal.
    Size Measure(const Json& e, int file) {
        if (auto memo = sizes_.find(&e); memo != sizes_.end()) return memo->second;
        if (const PrefabShape* shape = ShapeAt(file))
            if (auto piece = shape->pieces.find(&e); piece != shape->pieces.end()) return Resolve(piece->second, file);
        if (!e.is_object()) throw Refusal{};
        // One walk over the keys (an element has a few) instead of a lookup for each.
        const Json* prefab = nullptr;
        const Json* kids = nullptr;
        bool id = false;
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& key = it.key();
            if (key.size() == 2) id = id || key == "id";
            else if (key.size() == 6 && key == "prefab") prefab = &it.value();
            else if (key.size() == 8 && key == "children") kids = &it.value();
        }
        Size s;
        s.autos = id ? 0 : 1;
        if (prefab) {
            const int pfile = LoadPrefab(*prefab, file, "");
            const Size r = PrefabSize(pfile, prefab->get<std::string>());
            Add(s, r);
        } else {
            s.objects = 1;
        }
        if (kids) Add(s, MeasureList(*kids, file));
        // Elements of more than one object are measured again as the runs are cut.
        if (s.objects > 1) sizes_[&e] = s;
        return s;
    }
    const PrefabShape* ShapeAt(int file) const {
        return static_cast<size_t>(file) < shapes_.size() ? shapes_[static_cast<size_t>(file)].get() : nullptr;
    }

    // What an instance of the prefab loaded as `pfile` makes.
    Size PrefabSize(int pfile, const std::string& name) {
        if (auto memo = prefabSizes_.find(pfile); memo != prefabSizes_.end()) return memo->second;
        const Json& root = PrefabRoot(*doc_.sources[static_cast<size_t>(pfile)], pfile);
        Size r;
        stack_.push_back(name);
        if (const PrefabShape* shape = ShapeAt(pfile)) {
            r = Resolve(shape->root, pfile);
        } else {
            r.objects = 1;  // the root, whose id is the instance's
            if (auto kids = root.find("children"); kids != root.end()) Add(r, MeasureList(*kids, pfile));
        }
        stack_.pop_back();
        prefabSizes_[pfile] = r;
        return r;
    }

    // An element counted by its prefab file's worker, with the prefabs it uses loaded (in the order of
    // their first use, as the expansion loads them) and counted.
    Size Resolve(const PrefabShape::Piece& piece, int file) {
        Size s;
        Add(s, Size{piece.objects, piece.autos});
        for (const auto& [name, n] : piece.uses) {
            const int pfile = LoadPrefab(Json(name), file, "");
            const Size p = PrefabSize(pfile, name);
            if (p.objects > 0 && n > static_cast<int>(kMaxObjects) / p.objects) throw Refusal{};
            Add(s, Size{n * p.objects, n * p.autos});
        }
        return s;
    }

    Size MeasureList(const Json& list, int file) {
        if (!list.is_array()) throw Refusal{};
        Size s;
        for (const Json& e : list) Add(s, Measure(e, file));
        return s;
    }

    // A run: the elements [begin, end) of a list, expanded on a worker into the places from `base` on.
    struct Task {
        const Json* list = nullptr;
        size_t begin = 0, end = 0;
        int file = 0;
        std::string prefix;  // the list's pointer, "/objects/" or "<element>/children/"
        int parent = -1;
        Scope scope;
        std::vector<std::string> stack;  // the prefabs being expanded around the list
        int base = 0, autoBase = 0;      // its first object's place, the automatic ids taken before it
        int parentDepth = 0;
        Size size;
        std::vector<ObjectSpec*> places;  // its objects in the document's list, taken as it starts
    };
    struct RunResult {
        bool done = false;
        std::unordered_map<std::string, int> ids;
        std::deque<Json> owned;
        size_t copied = 0;
    };

    // Cuts a list of sibling elements into runs: an element too large for a run is opened here (its own
    // object made, its children cut in turn, an instance's own settings kept for after the runs), the
    // others gathered into runs of about runObjects_ objects.
    void Plan(const Json& list, int file, const std::string& prefix, int parent, const Scope& scope) {
        bool open = false;  // tasks_.back() still takes elements
        for (size_t i = 0; i < list.size(); ++i) {
            const Size s = Measure(list[i], file);
            if (static_cast<size_t>(s.objects) > runObjects_) {
                open = false;
                const int before = next_, autosBefore = autoId_;
                Element(list[i], file, prefix + std::to_string(i), parent, scope, nullptr);
                if (next_ - before != s.objects || autoId_ - autosBefore != s.autos) throw Refusal{};
                continue;
            }
            if (!open || static_cast<size_t>(tasks_.back().size.objects + s.objects) > runObjects_) {
                Task t;
                t.list = &list;
                t.begin = i;
                t.file = file;
                t.prefix = prefix;
                t.parent = parent;
                t.scope = scope;
                t.stack = stack_;
                t.base = next_;
                t.autoBase = autoId_;
                t.parentDepth = parent < 0 ? 0 : DepthOf(parent);
                tasks_.push_back(std::move(t));
                results_.emplace_back();
                open = true;
            }
            Task& t = tasks_.back();
            t.end = i + 1;
            Add(t.size, s);
            next_ += s.objects;
            autoId_ += s.autos;
        }
    }

    // A run's builder: its objects go into the places counted for them in the loading thread's list; its
    // ids and rewritten values are its own until the runs are joined.
    Builder(const Builder& main, const Task& t) : doc_(main.doc_), split_(main.split_) {
        worker_ = true;
        texts_ = main.texts_;
        prefabFiles_ = main.prefabFiles_;
        places_ = &t.places;
        stack_ = t.stack;
        ids_ = &runIds_;
        owned_ = &runOwned_;
        base_ = t.base;
        parentDepth_ = t.parentDepth;
        autoId_ = t.autoBase;
    }

    void RunTask(const Task& t, RunResult& r) const {
        try {
            Builder b(*this, t);
            std::string at;
            for (size_t i = t.begin; i < t.end; ++i)
                b.Element((*t.list)[i], t.file, at.assign(t.prefix).append(std::to_string(i)), t.parent, t.scope,
                          nullptr);
            if (b.ObjectCount() != static_cast<size_t>(t.base + t.size.objects) ||
                b.autoId_ != t.autoBase + t.size.autos)
                return;
            r.ids = std::move(b.runIds_);
            r.owned = std::move(b.runOwned_);  // the fields' values stay where they are
            r.copied = b.copied_;
            r.done = true;
        } catch (...) {
            // Refused (or worse): expanded again on one thread.
        }
    }

    // Runs every run planned, on workers and on this thread, each writing its objects into their places
    // in the document's list (its length is counted: it no longer grows).
    void RunAll() {
        doc_.objects.resize(static_cast<size_t>(next_));
        std::vector<std::pair<const Task*, RunResult*>> jobs;
        for (size_t k = 0; k < tasks_.size(); ++k) {
            Task& t = tasks_[k];
            for (int i = 0; i < t.size.objects; ++i) t.places.push_back(&doc_.objects[static_cast<size_t>(t.base + i)]);
            jobs.push_back({&t, &results_[k]});
        }
        RunBatch(jobs.size(), [&](size_t k) { RunTask(*jobs[k].first, *jobs[k].second); });
    }

    // Expands the scene's objects in runs on several threads, into the list one thread makes: the same
    // objects in the same places, the same ids (automatic ones included), the same prefabs in the same
    // order, the same values copied. False, with nothing kept but the prefabs loaded, when anything is
    // refused or comes out otherwise than counted: the caller then expands on one thread, which makes the
    // refusal one thread makes.
    bool ExpandOnWorkers(const Json& objs) {
        try {
            // Runs of about an eighth of one core's share of the file's objects, counted from its
            // length (a level's prefab instances add more).
            constexpr size_t kMinRun = 128;
            runObjects_ = split_.runObjects ? split_.runObjects
                                            : std::max(kMinRun, texts_[0]->size() / 250 / (LoadWorkerCount() * 8));
            planning_ = true;
            Plan(objs, 0, "/objects/", -1, Scope{});
            RunAll();
            planning_ = false;
            // The runs' ids, values and counts joined, in the file's order.
            doc_.ids.reserve(static_cast<size_t>(next_));
            for (RunResult& r : results_) {
                if (!r.done) throw Refusal{};
                doc_.ids.merge(r.ids);
                if (!r.ids.empty()) throw Refusal{};  // an id two runs hold
                copied_ += r.copied;
                doc_.ownedByRun.push_back(std::move(r.owned));
            }
            if (doc_.objects.size() != static_cast<size_t>(next_) || copied_ > kMaxCopiedValues) throw Refusal{};
            for (const auto& tail : tails_) tail();
            if (split_.runs) *split_.runs = tasks_.size();
            tasks_.clear();
            results_.clear();
            tails_.clear();
            return true;
        } catch (...) {
        }
        planning_ = false;
        next_ = autoId_ = 0;
        copied_ = 0;
        doc_.objects.clear();
        doc_.ids.clear();
        doc_.owned.clear();
        doc_.ownedByRun.clear();
        ownDepths_.clear();
        placed_.clear();
        stack_.clear();
        uses_.clear();
        tasks_.clear();
        results_.clear();
        tails_.clear();
        return false;
    }

    // Where objects are made: at the end of the document's list; while planning, in the place counted
    // (the list grows to it); in a run, in the places its plan gave it.
    int NewObject(int depth) {
        if (worker_) {
            if (made_ >= places_->size()) throw Refusal{};  // more than counted: one thread tells why
            runDepths_.push_back(depth);
            return base_ + static_cast<int>(made_++);
        }
        if (!planning_) {
            doc_.objects.emplace_back();
            ownDepths_.push_back(depth);
            return static_cast<int>(doc_.objects.size()) - 1;
        }
        const int index = next_++;
        doc_.objects.resize(static_cast<size_t>(index) + 1);
        ownDepths_.resize(static_cast<size_t>(index) + 1);
        ownDepths_[static_cast<size_t>(index)] = depth;
        return index;
    }
    ObjectSpec& Obj(int index) {
        if (worker_) return *places_->at(static_cast<size_t>(index - base_));
        return doc_.objects[static_cast<size_t>(index)];
    }
    // A run's objects have their parents in the run, but for the list's own parent.
    int DepthOf(int parent) const {
        if (worker_) return parent >= base_ ? runDepths_[static_cast<size_t>(parent - base_)] : parentDepth_;
        return ownDepths_[static_cast<size_t>(parent)];
    }
    size_t ObjectCount() const {
        if (worker_) return static_cast<size_t>(base_) + made_;
        if (planning_) return static_cast<size_t>(next_);
        return doc_.objects.size();
    }

    void CheckFields() {
        // A level's thousands of objects are checked in runs on several threads (the document no longer
        // changes; each thread keeps its own record of values that passed). The refusal is the one of the
        // first field refused in the document's order, whichever run met it.
        constexpr size_t kRun = 512;
        const size_t n = doc_.objects.size();
        const size_t runs = (n + kRun - 1) / kRun;
        if (runs <= 1 || LoadWorkerCount() <= 1) {
            Passed passed;
            if (auto at = FirstRefused(0, n, passed)) RefuseAt(*at);
            return;
        }
        std::vector<std::optional<FieldAt>> refused(runs);
        // Runs after one that refused need not be checked: an earlier refusal wins.
        std::atomic<size_t> firstRefusedRun{runs};
        RunBatchWith<Passed>(runs, [&](Passed& passed, size_t r) {
            if (r > firstRefusedRun.load(std::memory_order_relaxed)) return;
            refused[r] = FirstRefused(r * kRun, std::min(n, (r + 1) * kRun), passed);
            if (refused[r]) {
                size_t seen = firstRefusedRun.load();
                while (r < seen && !firstRefusedRun.compare_exchange_weak(seen, r)) {
                }
            }
        });
        for (const auto& at : refused)
            if (at) RefuseAt(*at);
    }

    SceneDoc& doc_;
    EarlyPrefabs early_;
    SceneSplit split_;
    // Where ids and rewritten values go: the document's own, or a run's until the runs are joined.
    std::unordered_map<std::string, int>* ids_ = &doc_.ids;
    std::deque<Json>* owned_ = &doc_.owned;
    std::vector<std::pair<int, const Json*>> placed_;  // by object index: the file and the object as written
    std::vector<std::string> stack_;
    std::vector<std::pair<int, std::string>> uses_;
    std::map<std::string, int> prefabFiles_;
    std::vector<const std::string*> texts_;  // by file index
    std::deque<std::string> prefabTexts_;
    int autoId_ = 0;
    std::vector<int> ownDepths_;  // by object index: 1 for a root
    // The expansion on several threads (ExpandOnWorkers).
    bool planning_ = false;  // cutting the objects into runs, on the loading thread
    bool worker_ = false;    // a run's builder: a refusal only tells that the run was refused
    int next_ = 0;           // planning: the next object's place
    size_t runObjects_ = 0;
    std::deque<Task> tasks_;
    std::deque<RunResult> results_;
    std::vector<std::function<void()>> tails_;     // the instances' own settings, in the order one thread makes them
    std::unordered_map<int, Size> prefabSizes_;    // by prefab file: what an instance's prefab makes
    std::unordered_map<const Json*, Size> sizes_;  // elements of more than one object, once measured
    std::vector<std::shared_ptr<const PrefabShape>> shapes_;  // by file: the large prefabs counted beside
    // A run's builder: its objects from base_ on, their depths, ids and rewritten values.
    int base_ = 0;
    int parentDepth_ = 0;
    const std::vector<ObjectSpec*>* places_ = nullptr;
    size_t made_ = 0;
    std::vector<int> runDepths_;
    std::unordered_map<std::string, int> runIds_;
    std::deque<Json> runOwned_;
    size_t copied_ = 0;
    struct Counted {
        size_t values = 0;
        bool refs = false;
    };
    std::unordered_map<const Json*, Counted> counted_;
};

SceneBuild Build(const std::string& label, const std::string* text, bool prefab, const SceneSplit& split = {}) {
    SceneBuild out;
    auto doc = std::make_shared<SceneDoc>();
    doc->files.push_back(label);
    try {
        std::string read;
        if (!text) {
            if (!ReadText(label, read)) {
                SceneError e;
                e.file = label;
                e.message =
                    "Scene file " + label + " refused: expected a readable file (it does not exist or cannot be read)";
                throw Refusal{e};
            }
            text = &read;
        }
        // The prefabs the file names are read and parsed beside it; in a large file (a level's scene) they
        // are looked for on a worker while this thread parses the file.
        std::future<EarlyPrefabs> looking;
        const bool runs = !prefab && ExpandsInRuns(text->size(), split);
        if (text->size() >= kLargeJsonText) {
            try {
                looking = std::async(std::launch::async, [text, runs] { return StartPrefabs(*text, runs); });
            } catch (const std::system_error&) {
                // No thread to be had: they are looked for here.
            }
        }
        EarlyPrefabs early = looking.valid() ? EarlyPrefabs{} : StartPrefabs(*text, runs);
        doc->sources.push_back(ParseText(*text, label));
        if (looking.valid()) early = looking.get();
        Builder b(*doc, *text, std::move(early), split);
        if (prefab) b.Prefab(*doc->sources[0], 0);
        else b.Scene(*doc->sources[0], 0);
        out.doc = std::move(doc);
    } catch (const Refusal& r) {
        out.error = r.error;
    } catch (const Json::exception& ex) {
        // A field check that reads a value it did not expect: refused, never thrown at the game.
        out.doc.reset();
        SceneError e;
        e.file = label;
        e.message = "Scene file " + label + " refused: " + ex.what();
        out.error = e;
    }
    return out;
}

}  // namespace

SceneBuild BuildSceneFile(const std::string& path) { return Build(path, nullptr, false); }
SceneBuild BuildPrefabFile(const std::string& path) { return Build(path, nullptr, true); }
SceneBuild BuildSceneText(const std::string& text, const std::string& label) { return Build(label, &text, false); }
SceneBuild BuildSceneText(const std::string& text, const std::string& label, const SceneSplit& split) {
    return Build(label, &text, false, split);
}
int SceneDocObjectCount(const SceneDoc& doc) { return static_cast<int>(doc.objects.size()); }

std::string DescribeSceneDoc(const SceneDoc& doc) {
    std::string out;
    for (size_t f = 0; f < doc.files.size(); ++f) out += "file " + std::to_string(f) + " " + doc.files[f] + "\n";
    auto vec = [](std::initializer_list<float> v) {
        std::string s;
        for (float x : v) s += (s.empty() ? "" : ",") + std::to_string(x);
        return s;
    };
    for (size_t i = 0; i < doc.objects.size(); ++i) {
        const ObjectSpec& o = doc.objects[i];
        auto id = doc.ids.find(o.id);
        out += std::to_string(i) + " id=" + o.id +
               (id != doc.ids.end() && id->second == static_cast<int>(i) ? "" : " (not indexed)") + " name=" + o.name +
               " tag=" + o.tag + " layer=" + std::to_string(o.layer) + " active=" + (o.active ? "1" : "0") +
               " parent=" + std::to_string(o.parent) + " at=" + vec({o.position.x, o.position.y, o.position.z}) +
               " turn=" + vec({o.rotation.w, o.rotation.x, o.rotation.y, o.rotation.z}) +
               " scale=" + vec({o.scale.x, o.scale.y, o.scale.z}) + "\n";
        for (const ComponentSpec& c : o.components) {
            out += "  " + c.type->name + (c.enabled ? "" : " (disabled)") + "\n";
            for (const FieldSpec& f : c.fields)
                out += "    " + f.info->name + " file " + std::to_string(f.file) +
                       (f.value == f.origin ? " " : " copy ") + f.value->dump() + "\n";
        }
    }
    out += std::to_string(doc.ids.size()) + " ids\n";
    return out;
}

}  // namespace engine
