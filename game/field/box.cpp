#include "game/field/box.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"

namespace game {

void box::onTriggerEnter(engine::Collider& other) {
  engine::Object& caught = other.object();
  if (caught.tag() != "letter") return;
  engine::World& w = world();
  plant = caught;
  caught.setParent(&object(), true);
  caught.setTag("burning");  // so that no box catches it again
  monkey = 1;
  w.destroy(object().child(0));
  w.audio().playAt(tSound, w.requireWithTag("MainCamera").position(), 0.5f);
  auto& body = caught.require<engine::Body>();
  body.useGravity = false;
  body.velocity = {0, 0, 0};
  other.isTrigger = true;
  object().require<engine::Renderer>().enabled = false;
}

void box::onUpdate() {
  if (monkey != 1) return;
  // A caught object that is gone (a box with no child of its own destroys its catch) is
  // simply no longer held.
  engine::Object* held = plant.get();
  if (held && held->position() != object().position()) held->setPosition(object().position());
}

void box::reflect(engine::Reflector& r) {
  r.field("monkey", monkey);
  r.field("plant", plant);
  r.field("tSound", tSound);
}

}  // namespace game
