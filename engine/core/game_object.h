// GameObject: name, tag, layer, activation, one Transform and the components it owns; lookups of
// components on an object, its children and its parents; the object that survives scene loads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;
class Engine;

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    // Objects are created through Engine::CreateObject (or GameObject::Create), never directly.
    GameObject(Engine* engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Creates an object in the active scene (or `scene`), active, at the origin.
    static GameObject* Create(const std::string& name, Scene* scene = nullptr);
    static GameObject* Find(std::string_view name);  // active objects only, as editors' Find does
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    static void Destroy(GameObject* obj, float delay = 0.0f);
    static void Destroy(Component* c);
    static void DontDestroyOnLoad(GameObject* obj);

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool destroyed() const { return destroyed_; }
    Scene* scene() const;
    Engine& engine() const { return *engine_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Handle<GameObject> handle() { return Handle<GameObject>(weak_from_this()); }
    // A weak handle to this object's transform.
    Handle<Transform> transformHandle();

    // Adds a component; Awake and OnEnable run at once when the object is active
    // (inside a scene load they run once every object of the file exists).
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::static_pointer_cast<Component>(c), std::type_index(typeid(T)));
        return raw;
    }
    // Adds a component by its registered type name; null (with an error logged) when unknown.
    Component* AddComponent(const std::string& typeName);
    // The same for a type already looked up (scene files hold thousands of components).
    Component* AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* p = ComponentCast<T>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* p = ComponentCast<T>(c.get())) out.push_back(p);
        return out;
    }
    Component* GetComponent(const std::string& typeName) const;
    // Depth first, the object itself first, children in order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* p = GetComponent<T>()) return p;
        for (Transform* ch : transform_.children_)
            if (auto* p = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform_; t; t = t->parent_) {
            const GameObject& g = t->gameObject();
            if (!includeInactive && !g.activeInHierarchy_) continue;
            if (auto* p = g.GetComponent<T>()) return p;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const Transform* t = &transform_; t; t = t->parent_) {
            const GameObject& g = t->gameObject();
            if (!includeInactive && !g.activeInHierarchy_) continue;
            for (T* p : g.GetComponents<T>()) out.push_back(p);
        }
        return out;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Calls the named operation on every component of this object that has it. With `requireReceiver`
    // a message no component takes is logged as an error.
    void SendMessage(const std::string& operation, const Value& arg = {}, bool requireReceiver = false);
    // The same for this object and every active descendant, depth first in hierarchy order.
    void BroadcastMessage(const std::string& operation, const Value& arg = {});

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    friend class Scene;
    void Attach(std::shared_ptr<Component> c, std::type_index type);
    void UpdateActiveInHierarchy(bool parentActive);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* p = ComponentCast<T>(c.get())) out.push_back(p);
        for (Transform* ch : transform_.children_) ch->gameObject().CollectInChildren<T>(out, includeInactive);
    }

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    Scene* scene_ = nullptr;  // the scene of the root of this object's hierarchy
    Transform transform_;
    std::vector<std::shared_ptr<Component>> components_;
    int slot_ = -1;
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return owner_->GetComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return owner_->GetComponentsInChildren<T>(includeInactive);
}

template <class T>
Handle<T>::Handle(T* p) {
    if (!p) return;
    if constexpr (std::is_same_v<T, GameObject>) {
        ref_ = p->weak_from_this();
    } else if constexpr (std::is_same_v<T, Transform>) {
        ref_ = p->gameObject().transformHandle().ref_;
    } else {
        auto s = p->weak_from_this().lock();
        ref_ = std::shared_ptr<T>(s, p);
    }
}

// The component that marks its own object to survive scene loads.
class DontDestroyOnLoad : public Component {
public:
    void Awake() override;
};

}  // namespace engine
