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
