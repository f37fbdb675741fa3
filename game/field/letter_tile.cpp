/*
 * Runs a flying tile from its weighted letter draw to its cut or its fall out of the field. Both
 * tile kinds share one flow and differ in the draw range and the table they look the value up in.
 * Starting a tile draws from the launcher's random numbers, picks the face, then pays a box and
 * has the launcher check what is left. Pointer state gathered on each update decides whether a
 * touch by the blade counts as a cut, and a cut writes to the word label, the run's record and the
 * stored coins.
 */
#include "game/field/letter_tile.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/ui/text.h"
#include "game/daily/daily_challenge.h"
#include "game/field/field_effects.h"
#include "game/field/letter_tables.h"
#include "game/field/machine_pop.h"
#include "game/state/keys.h"
#include "game/state/player_settings.h"
#include "game/state/run_record.h"

namespace game {

namespace {

// Bounds-checked access: the lists come from scene data, so a short one raises a fault naming the
// list and the index instead of reading past its end.
template <class T>
const T& slot(const std::vector<T>& list, std::size_t index, const char* name) {
  if (index >= list.size())
    throw engine::Fault(std::string(name) + " has no entry " + std::to_string(index));
  return list[index];
}

}  // namespace

void LetterTile::onLoad() {
  for (char c = 'A'; c <= 'Z'; ++c) LetterArray.emplace_back(1, c);
}

void LetterTile::onStart() {
  if (letter != "a") return;  // a preset letter: nothing drawn, no box paid
  LetterSelection();
  letter = pinLetter;
}

// Sets the face and `pinLetter` but not `letter`; onStart copies that over. With no letter drawn,
// both the face and `pinLetter` stay as they were.
std::string LetterTile::LetterSelection() {
  MachinePop& machine = world().requireWithTag("Machine").require<MachinePop>();
  // The upper bound is exclusive. A draw of 310 falls in the row 302 to 416 and gives index 0,
  // "A"; 171 lies between two rows and gives D with 26 letters, no letter with 8.
  const std::int32_t r = machine.launchRandom().range(0, drawRange());
  if (const int index = letterIndexFor(r); index != kNoLetter) {
    const auto i = static_cast<std::size_t>(index);
    pinLetter = slot(LetterArray, i, "LetterArray");
    // The face at the player's letter size: the same picture's sized variant.
    const std::int32_t size = PlayerSettings::read(world().store()).letterSize;
    object().require<engine::Renderer>().material.texture =
        slot(LetterBox, i, "LetterBox") + std::string(PlayerSettings::letterTextureSuffix(size));
  }
  // Pay first, then check: the check must see the count with this tile's box gone, or the last box
  // would not end the run.
  machine.payBox();
  machine.checkBox();
  return pinLetter;
}

void LetterTile::onUpdate() {
  const engine::Input& input = world().input();
  if (input.held()) ch = 1;
  if (input.released()) ch = 0;
  // The launcher places tiles at exactly -10, so the strict comparison spares a tile that has just
  // been launched.
  if (object().position().y < -10) world().destroy(object());
}

void LetterTile::onTriggerEnter(engine::Collider& other) {
  if (ch != 1.0f || other.object().tag() != "ball") return;
  engine::World& w = world();
  // The letter, the tile count and the coin are given once per tile; the split further down is
  // outside this guard.
  if (monkeyDone == 0) {
    auto& label = w.requireWithTag("Finish").require<engine::Text>();
    label.setText(label.getText() + letter);
    // A daily run counts its tiles and coins apart, and its coins buy nothing.
    const bool daily = DailyChallenge(w.store()).active();
    RunRecord run(w.store(), daily ? RunRecord::Kind::daily : RunRecord::Kind::field);
    run.addTile();
    // A coin about one cut in ten: exactly 0.9 drops nothing.
    const bool coinDropped = w.random().fraction() > 0.9f;
    // The roll uses the world's random numbers, not launchRandom(), so cutting tiles does not
    // shift a daily run's launches.
    if (coinDropped) {
      coin->setActive(true);
      coin->require<engine::Body>().addImpulse({0, 33, 0});
      if (!daily) addSaturating(w.store(), keys::kCoins, 1);
      run.addCoin();
      w.audio().playAt(coinSound, object().position(), 1);
    }
    if (FieldEffects* effects = FieldEffects::of(w))
      effects->tileCut(object().position(), coinDropped);
    monkeyDone = 1;
  }
  object().require<engine::Renderer>().enabled = false;
  auto& body = object().require<engine::Body>();
  // The body must be dynamic to take the impulse given below, and a solid collider no longer
  // reports trigger touches.
  body.isKinematic = false;
  object().require<engine::Collider>().isTrigger = false;
  // Each half shows its half of the tile's own face (the scene gives each its part of the
  // picture), tinted by a colour of the list.
  const auto colours = static_cast<std::int32_t>(colorsList.size());
  // The hidden renderer still holds its material, so the face can be read after the tile has
  // disappeared.
  const std::string& face = object().require<engine::Renderer>().material.texture;
  for (const engine::Ref* half : {&t1, &t2}) {
    engine::Material& material = (*half)->require<engine::Renderer>().material;
    material.texture = face;
    material.color =
        slot(colorsList, static_cast<std::size_t>(w.random().range(0, colours)), "colorsList");
  }
  t1->setActive(true);
  t2->setActive(true);
  // Upper bounds are exclusive here too: x and y come out from -2 to 1, z from -3 to 2.
  const auto x = static_cast<float>(w.random().range(-2, 2));
  const auto y = static_cast<float>(w.random().range(-2, 2));
  const auto z = static_cast<float>(w.random().range(-3, 3));
  body.addImpulse({x, y, z});
  w.audio().playAt(boardSound, object().position(), 1);
}

void LetterTile::changeColor() {
  const auto colours = static_cast<std::int32_t>(colorsList.size());
  object().require<engine::Renderer>().material.color =
      slot(colorsList, static_cast<std::size_t>(world().random().range(0, colours)), "colorsList");
}

void LetterTile::reflect(engine::Reflector& r) {
  r.field("letter", letter);
  r.field("LetterBox", LetterBox);
  r.field("LetterArray", LetterArray);
  r.field("pinLetter", pinLetter);
  r.field("ch", ch);
  r.field("boardSound", boardSound);
  r.field("coinSound", coinSound);
  r.field("volume", volume);
  r.field("t1", t1);
  r.field("t2", t2);
  r.field("coin", coin);
  r.field("monkeyDone", monkeyDone);
  r.field("colorsList", colorsList);
  r.operation("LetterSelection", [this] { LetterSelection(); });
  r.operation("changeColor", [this] { changeColor(); });
}

// Must match the table used by letterIndexFor: values run from 0 to 1429, the last one the table
// covers.
std::int32_t letter::drawRange() const {
  return kRange26;
}
int letter::letterIndexFor(std::int32_t r) const {
  return letterIndex26(r);
}

std::int32_t letter1::drawRange() const {
  return kRange8;
}
// Values run from 0 to 905; the seven gaps, such as 171 or 301, come back as kNoLetter and make a
// blank tile.
int letter1::letterIndexFor(std::int32_t r) const {
  return letterIndex8(r);
}

}  // namespace game
