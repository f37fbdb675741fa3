/*
 * Rolls a slot's letter as a coroutine that the scheduler resumes between steps. spin() draws the
 * final letter up front and starts roll(), which shows one letter per step and ends in settle().
 * serial_ names the roll in charge: spin() and onDisable() raise it, and a roll that wakes with an
 * older number returns without touching the text.
 */
#include "game/wheel/wheel_slot.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/wheel/rand_letter.h"

namespace game {

namespace {

// A roll shows at most this many letters, however the scene sets its times.
constexpr int kMaxSteps = 200;

char nextLetter(char c) {
  return c >= 'A' && c < 'Z' ? static_cast<char>(c + 1) : 'A';
}

}  // namespace

void WheelSlot::spin() {
  const std::string next = wheel->require<randLetter>().LetterSelection();
  engine::Text& text = face->require<engine::Text>();
  object().require<engine::AudioSource>().playOneShot(spinSound, 1);
  // During a roll the text already has spinColor; saving that would leave the letter dimmed for
  // good, so the colour is taken only at rest.
  if (!rolling_) restColor_ = text.color;
  rolling_ = true;
  world().scheduler().start(*this, roll(++serial_, next));
}

engine::Sequence WheelSlot::roll(std::uint64_t serial, std::string letter) {
  engine::Text& text = face->require<engine::Text>();
  const engine::Button* button = object().get<engine::Button>();
  // The default times give 0.4 / 0.05 = 8 steps; a zero or negative time gives none, and the
  // letter settles at once.
  const int steps = stepTime > 0 && spinTime > 0
                        ? std::min(kMaxSteps, static_cast<int>(std::ceil(spinTime / stepTime)))
                        : 0;
  // The reel rolls up to its letter: it starts as many letters before it as it has steps.
  const char target = letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z' ? letter[0] : 'A';
  // For target C and 8 steps, 2 - 8 - 1 = -7 wraps to 19, which is T; the loop then shows U to B
  // and settle() puts C. Adding 26 is needed because % keeps the minus sign.
  char shown = static_cast<char>('A' + ((target - 'A' - steps - 1) % 26 + 26) % 26);
  text.color = spinColor;
  for (int i = 0; i < steps; ++i) {
    shown = nextLetter(shown);
    text.setText(std::string(1, shown));
    co_await engine::waitSeconds(stepTime);
    if (serial != serial_) co_return;  // a newer spin rolls this slot now
    if (button && !button->interactable) {
      // Settling on the text's own letter keeps it and restores only the colour and the rolling
      // state.
      settle(text.getText());
      co_return;
    }
  }
  settle(letter);
}

void WheelSlot::settle(const std::string& letter) {
  engine::Text& text = face->require<engine::Text>();
  text.setText(letter);
  text.color = restColor_;
  rolling_ = false;
}

void WheelSlot::onDisable() {
  if (!rolling_) return;
  ++serial_;
  if (engine::Text* text = face ? face->get<engine::Text>() : nullptr) text->color = restColor_;
  rolling_ = false;
}

void WheelSlot::reflect(engine::Reflector& r) {
  r.field("wheel", wheel);
  r.field("face", face);
  r.field("spinSound", spinSound);
  r.field("spinTime", spinTime);
  r.field("stepTime", stepTime);
  r.field("spinColor", spinColor);
  r.operation("spin", [this] { spin(); });
}

}  // namespace game
