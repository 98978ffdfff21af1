/*
 * Steps the object towards its target each frame, scaled by frame time, until a tagged trigger
 * puts it back at the start for another run.
 */
#include "game/drive/train_move.h"

#include "platform/scene/game_object.h"
#include "platform/time/time.h"

namespace game {

void TrainMove::Update() {
    auto& own = transform();
    own.SetPosition(platform::MoveTowards(own.position(), target->position(), speed * Time().deltaTime));
}

void TrainMove::OnTriggerEnter(platform::Collider& other) {
    if (!other.gameObject().CompareTag("Trigger_train")) return;
    transform().SetPosition(startposition->position());  // the rotation stays as it is
}

}  // namespace game
