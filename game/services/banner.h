#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/platform/ad_view.h"

namespace game {

// The bottom banner advertisement: requested and shown when its scene starts. Its object
// survives every later scene load.
class Banner : public engine::Cloneable<Banner> {
 public:
  static constexpr std::string_view kTypeName = "Banner";
  static const std::string_view AD_UNIT_ID;

  engine::AdView* admob = nullptr;
  bool hidden = true;

  void onLoad() override;
  void onStart() override;

  void reflect(engine::Reflector& r) override { r.field("hidden", hidden); }
};

}  // namespace game
