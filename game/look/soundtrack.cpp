/*
 * Polls rather than listens: the chosen track and volume go to the engine's audio on enable and
 * again at each update.
 */
#include "game/look/soundtrack.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "game/field/machine_pop.h"

namespace game {

// The reference is to this component's own string, so it must not outlive the component.
const std::string& Soundtrack::current() const {
  return MachinePop::playNow == 1 && !playTrack.empty() ? playTrack : track;
}

void Soundtrack::follow() {
  world().audio().setMusic(current(), volume);
}

void Soundtrack::onEnable() {
  follow();
}

void Soundtrack::onUpdate() {
  follow();
}

void Soundtrack::onDisable() {
  world().audio().stopMusic();
}

void Soundtrack::reflect(engine::Reflector& r) {
  r.field("track", track);
  r.field("playTrack", playTrack);
  r.field("volume", volume);
}

}  // namespace game
