#pragma once

#include <string>

#include "engine/core/component.h"

namespace game {

// A plain holder of one letter; nothing uses it.
class lt : public engine::Cloneable<lt> {
 public:
  static constexpr std::string_view kTypeName = "lt";

  std::string letter;

  void reflect(engine::Reflector& r) override { r.field("letter", letter); }
};

}  // namespace game
