#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

// Lets buttons show and hide its object (a panel, a confirmation box) by operation name.
class Activator : public Cloneable<Activator, Component> {
 public:
  static constexpr std::string_view kTypeName = "Activator";

  void reflect(Reflector& r) override {
    r.operation("activate", [this] { object().setActive(true); });
    r.operation("deactivate", [this] { object().setActive(false); });
    r.operation("toggle", [this] { object().setActive(!object().activeSelf()); });
  }
};

}  // namespace engine
