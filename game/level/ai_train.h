// The control points along an AI train's way and the two colliders of the AI train that react to them:
// a start point (entered by the player's locomotive) starts the train and turns its signal red; the
// train's last bogie entering a crossed point turns it green; its engine entering a stop point halts it.
#pragma once

#include "engine/core/core.h"
#include "game/level/ai_train_controller.h"
#include "game/level/lineside.h"

enum class TriggerType { StartTrigger = 0, StopTrigger = 1, CrosedTrigger = 2 };

class AITrigger : public engine::Component {
public:
    engine::Handle<engine::GameObject> AITrain;  // root object carrying the AITrainController
    ::TriggerType TriggerType = ::TriggerType::StartTrigger;
    engine::Handle<Signal> SignalObj;

    void StartAITrain();
    void StopTrain();
    // Red when `show`, green otherwise.
    void EnableSignal(bool show);

    AITrainController* Controller() const;
};

// On the AI locomotive's collider.
class AIEngine : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};

// On the collider of the AI train's last bogie.
class AITrainEndBoggie : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};

void RegisterAITrainTypes();
