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
//   tile_half              half of a cut tile (2:1): a white rounded half with a torn top edge,
//                          shaded so that a tint (blue, red, ...) keeps some depth
//   coin                   a gold coin with a rim and a shine (draw it as a disc or a quad)
//   box                    the catch box: a cardboard box with a taped top flap
//   box_lid                the box's lid: a cardboard strip (4:1) with a band of tape
//   blade                  the blade's trail point: a soft white dot that fades to nothing
//   button                 a white rounded button face with a soft lower edge (2:1)
//   mark_right, mark_wrong a white tick and a white cross on nothing, for the judgement's
//                          colour to show through
//
// A name not in this list draws as a plain quad of the item's colour (logged once).
class Textures {
 public:
  static const std::vector<std::string>& names();

  // Draws a named texture into an image (transparent outside its shape); nothing for a name
  // that is not in the list. The letters need the font; without one they show a blank face.
  static std::optional<Image> paint(std::string_view name, Fonts& fonts);

  // Draws and uploads every texture of the list.
  Textures(SDL_Renderer* renderer, Fonts& fonts, engine::Log& log);
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  // The texture of that name, or null for a name that is not in the list.
  SDL_Texture* find(std::string_view name) const;

 private:
  std::map<std::string, SDL_Texture*, std::less<>> textures_;
};

}  // namespace frontend
