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
// set the program hands over, uploaded at start-up, except those the set leaves for later
// (engine::ArtImage::later), which are painted and uploaded the first time they are looked
// up. The front end draws none of them itself and knows them only by name. A name not in the
// set draws as a plain quad of the item's colour (the painter logs it once). Nothing of the set
// is kept but what the pictures left for later need to paint themselves.
class Textures {
 public:
  // Uploads every image of the set painted already; one that cannot be made is logged and left
  // out.
  Textures(SDL_Renderer* renderer, const engine::ArtSet& art, engine::Log& log);
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  // The texture of that name, or null for a name that is not in the set. A picture left for
  // later is made now (a look-up changes nothing else, so it stays a const one).
  SDL_Texture* find(std::string_view name) const;
  // The same picture at the size that suits drawing it `pixels` across (its longer side on
  // screen): each texture is also kept at a half and a quarter of its size, so that a small
  // tile is not sampled from a picture several times its size, which leaves its edges and
  // its letter ragged on a renderer that samples the nearest pixel. 0 gives the full size.
  SDL_Texture* find(std::string_view name, float pixels) const;
  // The textures made so far, the pictures left for later counted once made.
  std::size_t size() const { return textures_.size(); }
  // How many pictures still wait to be painted.
  std::size_t waiting() const { return later_.size(); }
  // Whether every pixel of the texture is opaque (a sky): drawn at full opacity it covers
  // what lies under it, so a painter may copy it without blending, which is faster.
  bool opaque(const SDL_Texture* texture) const { return opaque_.contains(texture); }

  // An art image as pixels (a malformed one, its bytes not width * height * 4, as nothing).
  static Image toImage(const engine::ArtImage& art);
  // A picture at half its size, each pixel the mean of four (weighted by their cover).
  static Image halved(const Image& image);

 private:
  using Levels = std::vector<SDL_Texture*>;  // largest first
  // Uploads one picture at its sizes; null when it cannot be made (logged).
  const Levels* upload(const engine::ArtImage& source) const;
  const Levels* levelsOf(std::string_view name) const;

  SDL_Renderer* renderer_;
  engine::Log& log_;
  mutable std::map<std::string, Levels, std::less<>> textures_;
  mutable std::map<std::string, engine::ArtImage, std::less<>> later_;
  mutable std::set<const SDL_Texture*> opaque_;
};

}  // namespace frontend
