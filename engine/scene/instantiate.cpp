// Creating the objects of a checked scene or prefab: every field set before anything wakes.
#include <unordered_map>

#include "scene_doc.h"

namespace engine {

namespace {
// References resolve through the document's own id index to the objects made for it.
class IdMap : public ReadContext {
public:
    IdMap(const SceneDoc& doc, const std::vector<GameObject*>& made) : doc_(doc), made_(made) {}
    // An id's index in the document is also its index in made_, since both lists share one order.
    // An id the document does not have resolves to null.
    GameObject* ResolveObject(const std::string& id) const override {
        auto it = doc_.ids.find(id);
        return it == doc_.ids.end() ? nullptr : made_[static_cast<size_t>(it->second)];
    }

private:
    const SceneDoc& doc_;
    const std::vector<GameObject*>& made_;
};
}  // namespace

std::vector<GameObject*> CreateObjects(const SceneDoc& doc, Scene* scene, Transform* parent) {
    return CreateObjectsPosed(doc, scene, parent, nullptr, nullptr);
}

// Relies on doc.objects listing parents before children, as made[s.parent] must be filled by then.
// position and rotation are passed together or both null.
std::vector<GameObject*> CreateObjectsPosed(const SceneDoc& doc, Scene* scene, Transform* parent, const Vec3* position,
                                            const Quat* rotation) {
    Engine& e = Engine::Get();
    // A parent decides the scene; the one passed in is then ignored.
    if (parent) scene = parent->gameObject().scene();
    std::vector<GameObject*> made(doc.objects.size(), nullptr);
    // The components made for each object, all in one list: object i's start at first[i].
    std::vector<Component*> comps;
    // One entry more than there are objects, the last closing the list. Objects with 2, 0 and 3
    // components give 0, 2, 2, 5, so component 1 of object 2 is comps[3].
    std::vector<size_t> first(doc.objects.size() + 1, 0);
    size_t total = 0;
    for (const auto& s : doc.objects) total += s.components.size();
    comps.reserve(total);
    std::vector<GameObject*> roots;
    e.BeginBatch();
    for (size_t i = 0; i < doc.objects.size(); ++i) {
        const ObjectSpec& s = doc.objects[i];
        GameObject* g = nullptr;
        if (s.parent >= 0) {
            g = e.CreateChild(s.name, made[static_cast<size_t>(s.parent)]->transform(), s.components.size());
        } else {
            g = e.CreateObject(s.name, scene);
            if (parent) g->transform().SetParent(parent, false);
            roots.push_back(g);
        }
        made[i] = g;
        g->SetTag(s.tag);
        g->SetLayer(s.layer);
        g->transform().SetLocalPosition(s.position);
        g->transform().SetLocalRotation(s.rotation);
        g->transform().SetLocalScale(s.scale);
        // Set after parenting because the pose is a world one. Each root gets this same pose,
        // while its scale stays as the document has it.
        if (s.parent < 0 && position) g->transform().SetPositionAndRotation(*position, *rotation);
        if (!s.active) g->SetActive(false);
        first[i] = comps.size();
        for (const auto& cs : s.components) {
            Component* c = g->AddComponent(*cs.type);
            if (c && !cs.enabled) c->SetEnabled(false);
            // A null is stored too, so comps[first[i] + k] keeps matching declared[k] in the
            // second pass.
            comps.push_back(c);
        }
    }
    first[doc.objects.size()] = comps.size();
    // Fields wait for this second pass because a reference may name an object further down the
    // document. It ends before EndBatch, so nothing wakes with fields half set.
    IdMap ctx(doc, made);
    for (size_t i = 0; i < doc.objects.size(); ++i) {
        const auto& declared = doc.objects[i].components;
        for (size_t k = 0; k < declared.size(); ++k) {
            Component* c = comps[first[i] + k];
            if (!c) continue;
            for (const auto& f : declared[k].fields) f.info->read(static_cast<void*>(c), *f.value, ctx);
        }
    }
    e.EndBatch();
    return roots;
}

}  // namespace engine
