#pragma once

#include "engine/core/component.h"

namespace engine {

// Marks an object as the owner of one ad view of the advertising plugin; the plugin's
// operations address the view by this object's id.
class AdView : public Cloneable<AdView, Component> {
 public:
  static constexpr std::string_view kTypeName = "AdView";
};

}  // namespace engine
