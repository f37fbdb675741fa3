#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/math.h"

namespace engine {

class World;

// What a front end paints for one frame, in drawing order, in screen pixels with the origin
// at the bottom left. It knows nothing of the game: a painter draws these items and plays
// these sounds, and feeds the pointer and keys back.
struct DrawItem {
  enum class Kind {
    Quad,  // a textured or plain quad with four corners (the 3D field, UI images)
    Text,  // a text in a box, with font size, colour and alignment
    Rect,  // a plain axis-aligned rectangle (covers, strips)
  };
  Kind kind = Kind::Quad;
  // Quad: corners in order bottom-left, bottom-right, top-right, top-left of the texture.
  Vec2 corners[4]{};
  // Text and Rect: the box.
  float x = 0, y = 0, w = 0, h = 0;
  std::string texture;  // Quad: texture name, empty for a plain colour
  Color color{1, 1, 1, 1};
  std::string text;  // Text
  float fontSize = 0;  // Text, in screen pixels
  int align = 0;  // Text: -1 left, 0 centre, 1 right
  bool disc = false;  // Quad: draw as an ellipse inside its corners
};

struct DrawList {
  Color clear{0, 0, 0, 1};
  Vec2 screenSize{};
  std::vector<DrawItem> items;
  std::vector<SoundEvent> sounds;
};

// Builds the frame's list: the 3D field through the main camera, far to near, then every
// canvas's UI in hierarchy order, then the overlays (banners, interstitial) on top.
DrawList buildDrawList(World& world);

}  // namespace engine
