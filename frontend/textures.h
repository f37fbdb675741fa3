#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/art.h"
#include "frontend/image.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace frontend {

// The textures a scene can name (a renderer's or an image's `texture`): every image of the art
// set the program hands over, uploaded at start-up. The front end draws none of them itself
// and knows them only by name. A name not in the set draws as a plain quad of the item's
// colour (the painter logs it once).
class Textures {
 public:
  // Uploads every image of the set; one that cannot be made is logged and left out.
  Textures(SDL_Renderer* renderer, const engine::ArtSet& art, engine::Log& log);
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  // The texture of that name, or null for a name that is not in the set.
  SDL_Texture* find(std::string_view name) const;
  // The same picture at the size that suits drawing it `pixels` across (its longer side on
  // screen): each texture is also kept at a half and a quarter of its size, so that a small
  // tile is not sampled from a picture several times its size, which leaves its edges and
  // its letter ragged on a renderer that samples the nearest pixel. 0 gives the full size.
  SDL_Texture* find(std::string_view name, float pixels) const;
  std::size_t size() const { return textures_.size(); }
  // Whether every pixel of the texture is opaque (a sky): drawn at full opacity it covers
  // what lies under it, so a painter may copy it without blending, which is faster.
  bool opaque(const SDL_Texture* texture) const { return opaque_.contains(texture); }

  // An art image as pixels (a malformed one, its bytes not width * height * 4, as nothing).
  static Image toImage(const engine::ArtImage& art);
  // A picture at half its size, each pixel the mean of four (weighted by their cover).
  static Image halved(const Image& image);

 private:
  // Largest first.
  std::map<std::string, std::vector<SDL_Texture*>, std::less<>> textures_;
  std::set<const SDL_Texture*> opaque_;
};

}  // namespace frontend
