/*
 * While enabled, listens to the contact events of the whole physics world, keeps those with this
 * object on one side and writes them to the trace.
 */
#include "game/flow/contact_tracer.h"

#include <nlohmann/json.hpp>

#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace game {

void ContactTracer::OnEnable() {
    listener_ =
        world().System<platform::Physics>().AddContactListener([this](const platform::ContactEvent& c) {
            // Stays null when neither side is this object, told by address, and such an event
            // leaves no trace.
            const platform::GameObject* other = nullptr;
            if (&c.a.gameObject() == &gameObject())
                other = &c.b.gameObject();
            else if (&c.b.gameObject() == &gameObject())
                other = &c.a.gameObject();
            if (other)
                world().TraceEvent(c.isTrigger ? "tram_trigger" : "tram_contact",
                                   {{"other", other->name()}, {"tag", other->tag()}});
        });
}

void ContactTracer::OnDisable() {
    world().System<platform::Physics>().RemoveContactListener(listener_);
}

}  // namespace game
