// Run-time copies of an object, its children and their components, with references into the copy
// pointing at the copies.
#include <functional>
#include <unordered_map>

#include "engine/scene/scene.h"

namespace engine {

namespace {
// While a clone's fields are written every referenced object gets a number; reading them back, a
// number names the copy when its object was copied, else the object itself.
class CloneRefs : public ReadContext, public WriteContext {
public:
    // Filled as each copy is created, before the fields are read. An object with no entry here
    // lies outside the copied hierarchy, so references to it stay as they are.
    std::unordered_map<const GameObject*, GameObject*> copies;

    std::string ObjectId(GameObject& g) const override {
        // The number is the object's place in seen_, given at its first reference. The first
        // object referenced gets "0", the next "1", and a second reference to the first gives "0"
        // again, since emplace leaves an existing entry alone.
        auto [it, fresh] = ids_.emplace(&g, seen_.size());
        if (fresh) seen_.push_back(&g);
        return std::to_string(it->second);
    }
    GameObject* ResolveObject(const std::string& id) const override {
        // At most 18 digits always fit the 64-bit result, so stoull cannot throw for overflow. An
        // empty or non-numeric id, or a number never handed out, resolves to null.
        if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return nullptr;
        size_t n = std::stoull(id);
        if (n >= seen_.size()) return nullptr;
        GameObject* g = seen_[n];
        auto it = copies.find(g);
        return it == copies.end() ? g : it->second;
    }

private:
    // Mutable because ObjectId is const yet must record the numbers it hands out.
    mutable std::unordered_map<const GameObject*, size_t> ids_;
    mutable std::vector<GameObject*> seen_;
};
}  // namespace

namespace {
// Works in passes: list the originals, create the copies with their components, write all fields
// to JSON, read them back into the copies. position and rotation are given together or both null;
// only position is tested before both are dereferenced.
GameObject* CloneImpl(GameObject& original, Transform* parent, const Vec3* position, const Quat* rotation) {
    Engine& e = original.engine();
    std::vector<GameObject*> src;
    std::vector<int> parentOf;
    // Lists a parent before its children, so made[parentOf[i]] is already set when a child is
    // created. A destroyed child is left out with everything below it. The list is finished before
    // any copy exists, so cloning under one of the original's own descendants does not copy the
    // copies.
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
        GameObject* g = nullptr;
        if (parentOf[i] >= 0) {
            g = e.CreateChild(s.name(), made[static_cast<size_t>(parentOf[i])]->transform(), s.components().size());
        } else {
            g = e.CreateObject(s.name(), scene);
            if (parent) g->transform().SetParent(parent, false);
        }
        made[i] = g;
        refs.copies[&s] = g;
        g->SetTag(s.tag());
        g->SetLayer(s.layer());
        // A copy without a parent takes the original's world pose as its local one. An original at
        // local (1,0,0) under an unrotated, unscaled parent at (5,0,0) gives a root at (6,0,0).
        if (i == 0 && !parent) {
            g->transform().SetLocalPosition(s.transform().position());
            g->transform().SetLocalRotation(s.transform().rotation());
            g->transform().SetLocalScale(s.transform().lossyScale());
        } else {
            g->transform().SetLocalPosition(s.transform().localPosition());
            g->transform().SetLocalRotation(s.transform().localRotation());
            g->transform().SetLocalScale(s.transform().localScale());
        }
        // Replaces the pose of the top copy only and keeps the scale set above; children follow
        // through their local poses.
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
            // Without a copy no pair is recorded, so the field passes below never meet a null
            // target.
            if (!copy) continue;
            if (!c->enabled()) copy->SetEnabled(false);
            pairs[i].push_back({c.get(), copy});
        }
    }

    struct Written {
        Component* to;
        const FieldInfo* field;
        Json value;
    };
    std::vector<Written> written;
    {
        // The write functions take no context argument, so refs is put in place for the length of
        // this block. Following t->base also picks up the fields declared by base types.
        WriteContext::Use use(refs);
        for (auto& list : pairs)
            for (auto& [from, to] : list)
                for (const TypeInfo* t = from->typeInfo(); t; t = t->base)
                    for (const auto& f : t->fields)
                        written.push_back({to, &f, f.write(static_cast<const void*>(from))});
    }
    // Runs once every copy exists, so a field can refer to an object created later. If the root
    // refers to its child and to an outside object, these are written as "0" and "1"; reading
    // gives the child's copy for "0" and the outside object itself for "1".
    for (auto& w : written) w.field->read(static_cast<void*>(w.to), w.value, refs);
    e.EndBatch();
    return made[0];
}
}  // namespace

GameObject* Clone(GameObject& original, Transform* parent) { return CloneImpl(original, parent, nullptr, nullptr); }

GameObject* Clone(GameObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
    return CloneImpl(original, parent, &position, &rotation);
}

}  // namespace engine
