#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// The letter wheel's verdict on its word button: a tick after a real word and a cross after
// anything else, so that the judgement reads by shape as well as by the cabinet's tint. It
// follows the judging's last outcome (its `colorKick`: 1 a real word, 0 not; another value
// leaves the badge as it was, as the tint does) each time showVerdict() runs, which the word
// button binds after its submission. Both start hidden when the scene loads.
//
// `judge` carries the WordListDictionary; `tick` and `cross` are the two badges. A missing
// one ends the operation with the engine's fault report.
class VerdictBadge : public engine::Cloneable<VerdictBadge> {
 public:
  static constexpr std::string_view kTypeName = "VerdictBadge";

  engine::Ref judge;
  engine::Ref tick;
  engine::Ref cross;

  virtual void showVerdict();

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
