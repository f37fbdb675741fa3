#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/art.h"
#include "game/art/glyphs.h"

namespace game {

// The game's pictures, drawn from a few shapes at start-up, none read from files. A scene names
// them as a renderer's or an image's `texture`; the draw item's colour tints each, so white
// parts take the colour exactly and a colour of (1, 1, 1, 1) shows the picture as drawn:
//
//   letter_A ... letter_Z  a letter tile's face: a cream rounded tile with a dark bold capital
//                          (128 x 128)
//   letter_A_large ...     the same faces with bigger capitals, for the player's letter size:
//   letter_Z_larger        `_large` and `_larger` (a wide capital is narrowed to fit the face)
//   tile_blank             the same face without a letter (a tile that has not drawn one yet)
//   tile_half              one half of a cut tile (64 x 128, the tile split down the middle): a
//                          white rounded piece with a torn top edge, shaded so that a tint
//                          (blue, red, ...) keeps some depth
//   coin                   a gold coin with a rim and a shine (draw it as a disc or a quad)
//   box                    the catch box: a cardboard box with a taped top flap
//   box_lid                the box's lid: a cardboard strip (128 x 32) with a band of tape
//   blade                  the blade's trail point: a soft white dot that fades to nothing (64)
//   button                 a white rounded button face on a darker lip, with a soft shadow
//                          (128 x 64)
//   panel                  a white rounded card with a soft shadow (128 x 128), for dialogs
//   mark_right, mark_wrong a white tick and a white cross with a thin dark edge, on nothing, for
//                          the judgement's colour to show through
//   backdrop_sky           the sky behind every scene (256 x 256, opaque): deep blue at the top,
//                          the game's navy, near black at the foot, darker towards the sides
//   backdrop_glow          a soft white light fading to nothing at its edge, to tint and drift
//   ghost_A ... ghost_Z    a tile's white outline with its white capital, on nothing, to be drawn
//                          faint behind the field
//   slash                  a white blade stroke (256 x 32): a thin tail on the left widening to
//                          a round head on the right
//
// Every picture but the sky is transparent outside its shape. The sky and the glow are soft
// (engine::ArtImage::soft): nothing in them is sharp. `button` and `panel` have a border
// (their rounded frame, see engine::ArtImage), so they suit a rectangle of any shape.
class Pictures {
 public:
  static const std::vector<std::string>& names();

  // The picture of that name without its pixels: its size, border and softness, known before
  // it is painted (a front end paints each picture the first time it is drawn); nothing for a
  // name not in the list.
  static std::optional<engine::ArtImage> sketch(std::string_view name);

  // The picture of that name, its border set; nothing for a name not in the list. The
  // letters take their capital from `glyphs`; without a valid font they show a blank face.
  static std::optional<engine::ArtImage> paint(std::string_view name, const Glyphs& glyphs);

  // How far in from each edge, in the picture's pixels, its frame reaches; all zero for a
  // picture that stretches whole.
  static engine::Insets border(std::string_view name);

  // The web page's home-screen icon, `size` pixels square: a cream letter tile with a dark
  // "W" on the game's navy (#1b1f3b), opaque to every edge so that a phone's mask (a circle, a
  // rounded square) cuts only navy. The tile keeps inside the middle four fifths, the part
  // every mask leaves. Not one of names(): no scene draws it.
  static engine::ArtImage appIcon(int size, const Glyphs& glyphs);
};

}  // namespace game
