#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "frontend/fonts.h"
#include "frontend/image.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace frontend {

// The textures a scene can name (a renderer's or an image's `texture`), all drawn at start-up,
// none read from files. Each is tinted by the item's colour, so white parts take the colour
// exactly and a colour of (1, 1, 1, 1) shows the texture as drawn:
//
//   letter_A ... letter_Z  a letter tile's face: a cream rounded tile with a dark bold capital
//   tile_blank             the same face without a letter (a tile that has not drawn one yet)
//   tile_half              one half of a cut tile (1:2, the tile split down the middle): a white
//                          rounded piece with a torn top edge, shaded so that a tint (blue,
//                          red, ...) keeps some depth
//   coin                   a gold coin with a rim and a shine (draw it as a disc or a quad)
//   box                    the catch box: a cardboard box with a taped top flap
//   box_lid                the box's lid: a cardboard strip (4:1) with a band of tape
//   blade                  the blade's trail point: a soft white dot that fades to nothing
//   button                 a white rounded button face on a darker lip, with a soft shadow (2:1)
//   panel                  a white rounded card with a soft shadow (1:1), for dialogs
//   mark_right, mark_wrong a white tick and a white cross with a thin dark edge, on nothing, for
//                          the judgement's colour to show through
//
// `button` and `panel` keep their rounded frame unstretched (see border()), so they suit a
// rectangle of any shape.
// A name not in this list draws as a plain quad of the item's colour (logged once).
class Textures {
 public:
  static const std::vector<std::string>& names();

  // Draws a named texture into an image (transparent outside its shape); nothing for a name
  // that is not in the list. The letters need the font; without one they show a blank face.
  static std::optional<Image> paint(std::string_view name, Fonts& fonts);

  // How far in from each edge, in the texture's own pixels, the frame of a texture reaches
  // that must not stretch (a button's rounded corners): drawn over an upright rectangle the
  // corners keep their shape at the texture's scale, the edges stretch one way only and the
  // middle fills the rest. 0 for a texture that is stretched whole.
  static int border(std::string_view name);

  // Draws and uploads every texture of the list.
  Textures(SDL_Renderer* renderer, Fonts& fonts, engine::Log& log);
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  // The texture of that name, or null for a name that is not in the list.
  SDL_Texture* find(std::string_view name) const;
  // The same picture at the size that suits drawing it `pixels` across (its longer side on
  // screen): each texture is also kept at a half and a quarter of its size, so that a small
  // tile is not sampled from a picture several times its size, which leaves its edges and
  // its letter ragged on a renderer that samples the nearest pixel. 0 gives the full size.
  SDL_Texture* find(std::string_view name, float pixels) const;

  // A picture at half its size, each pixel the mean of four (weighted by their cover).
  static Image halved(const Image& image);

 private:
  // Largest first.
  std::map<std::string, std::vector<SDL_Texture*>, std::less<>> textures_;
};

}  // namespace frontend
