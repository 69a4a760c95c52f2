// The player locomotive's reactions to everything along the line: it sits on the locomotive's
// "EngineCollider" and decides by the other object's name, tag or components what it has met.
// Stateless: what must act once is switched off or retagged by the reaction itself.
#pragma once

#include "engine/core/core.h"

class TrainEngine : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& c) override;
};

// Line-side parts built elsewhere are reached by their registered type names, so they plug in later.
namespace lineside {
// A field of component `c` by its registered name, as the registry writes it (null when absent).
engine::Json ReadField(const engine::Component& c, const std::string& field);
// The object (carrying `typeName`) that reference field `field` of `c` names; looked up first beside
// `c` (same root object), then in the whole game.
engine::Component* ReferencedComponent(const engine::Component& c, const std::string& field,
                                       const std::string& typeName);
}  // namespace lineside
