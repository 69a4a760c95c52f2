// Inside the scene module: a scene or prefab file expanded into a flat, checked list of objects.
#pragma once

#ifndef KORVANE_INTERNAL_ENGINE_SCENE
#error "engine/scene/internal/ is private to engine_scene; include engine/scene/scene.h"
#endif

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/scene.h"

namespace engine {

struct FieldSpec {
    const FieldInfo* info = nullptr;
    const Json* value = nullptr;   // points into SceneDoc::sources, owned or ownedByRun
    const Json* origin = nullptr;  // the value as written, inside SceneDoc::sources[file]
    int file = 0;                  // index into SceneDoc::files
};

struct ComponentSpec {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldSpec> fields;
};

struct ObjectSpec {
    std::string id;
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0.0f};
    Quat rotation = math::Identity();
    Vec3 scale{1.0f};
    int parent = -1;  // index into SceneDoc::objects; -1 for roots
    std::vector<ComponentSpec> components;
};

struct SceneDoc {
    std::vector<std::string> files;   // the file itself first, then the prefabs it uses
    std::vector<ObjectSpec> objects;  // depth first: a parent comes before its children
    std::unordered_map<std::string, int> ids;
    std::vector<std::shared_ptr<const Json>> sources;
    std::deque<Json> owned;  // values rewritten for a prefab instance (references re-scoped)
    // The same, made by the runs of an expansion on several threads (a deque of them: none ever moves).
    std::deque<std::deque<Json>> ownedByRun;
};

// CreateObjects with the roots placed at a world pose before anything wakes.
std::vector<GameObject*> CreateObjectsPosed(const SceneDoc& doc, Scene* scene, Transform* parent, const Vec3* position,
                                            const Quat* rotation);

}  // namespace engine
