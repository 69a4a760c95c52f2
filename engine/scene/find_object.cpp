// Finding an object by its path of names in the loaded scenes, as scripts and tests name them.
#include <string_view>

#include "engine/scene/scene.h"

namespace engine {

GameObject* FindObjectByPath(const std::string& path) {
    Engine* e = Engine::TryGet();
    if (!e || path.empty()) return nullptr;
    std::string_view p = path;
    if (p.front() == '/') p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
    std::vector<Scene*> order;
    if (e->activeScene()) order.push_back(e->activeScene());
    for (const auto& s : e->scenes())
        if (s.get() != e->activeScene()) order.push_back(s.get());
    for (Scene* s : order)
        for (GameObject* g : s->GetRootGameObjects()) {
            if (g->name() != first) continue;
            if (rest.empty()) return g;
            if (Transform* t = g->transform().Find(rest)) return &t->gameObject();
        }
    return nullptr;
}

}  // namespace engine
