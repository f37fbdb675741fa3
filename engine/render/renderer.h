#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// The object's own material copy: a change shows on this object only.
struct Material {
  std::string texture;  // main texture by name; empty for a plain colour
  Color color{1, 1, 1, 1};
};

// Draws the object as a flat quad (its scale gives the size) facing the camera's way, or as a
// disc. Hidden while not enabled.
class Renderer : public Cloneable<Renderer, Component> {
 public:
  static constexpr std::string_view kTypeName = "Renderer";

  bool enabled = true;
  Material material;
  // The words a scene file may give the shape.
  static constexpr std::string_view kShapes[] = {"quad", "disc"};

  std::string shape = "quad";  // "quad" or "disc"
  // Turns the face about the object's own z axis, in degrees, before the object's rotation:
  // a tile launched upside down can still show its letter upright.
  float faceRotation = 0;
  // The part of the texture drawn on the face, as fractions of its width and height from its
  // bottom-left corner: the whole texture by default; a cut tile's halves show one half each.
  Vec2 textureMin{0, 0};
  Vec2 textureMax{1, 1};

  void reflect(Reflector& r) override {
    r.field("enabled", enabled);
    r.field("texture", material.texture);
    r.field("color", material.color);
    r.choice("shape", shape, kShapes);
    r.field("faceRotation", faceRotation);
    r.field("textureMin", textureMin);
    r.field("textureMax", textureMax);
  }
};

}  // namespace engine
