#include "frontend/textures.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace frontend {

Image Textures::toImage(const engine::ArtImage& art) {
  Image out;
  const std::size_t count = static_cast<std::size_t>(std::max(art.width, 0)) *
                            static_cast<std::size_t>(std::max(art.height, 0));
  if (count == 0 || art.rgba.size() != count * 4) return out;
  out.width = art.width;
  out.height = art.height;
  out.pixels.resize(count);
  static_assert(sizeof(Image::Pixel) == 4);
  std::memcpy(out.pixels.data(), art.rgba.data(), art.rgba.size());
  return out;
}

Image Textures::halved(const Image& image) {
  Image out;
  out.width = std::max(image.width / 2, 1);
  out.height = std::max(image.height / 2, 1);
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const Image::Pixel p = image.at(std::min(2 * x + dx, image.width - 1),
                                          std::min(2 * y + dy, image.height - 1));
          const float w = p.a / 255.0f;
          r += p.r * w;
          g += p.g * w;
          b += p.b * w;
          a += w;
        }
      if (a <= 0) continue;
      auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
      };
      out.pixels[static_cast<std::size_t>(y * out.width + x)] = {byte(r / a), byte(g / a),
                                                                 byte(b / a), byte(a / 4 * 255)};
    }
  return out;
}

Textures::Textures(SDL_Renderer* renderer, const engine::ArtSet& art, engine::Log& log) {
  constexpr int kLevels = 3;
  for (const engine::ArtImage& source : art.images) {
    Image picture = toImage(source);
    if (picture.width <= 0) {
      log.write("Textures: the picture " + source.name + " has no pixels or the wrong number");
      continue;
    }
    const bool opaque = std::all_of(picture.pixels.begin(), picture.pixels.end(),
                                    [](const Image::Pixel& p) { return p.a == 255; });
    std::vector<SDL_Texture*> levels;
    for (int level = 0;
         level < kLevels && (level == 0 || (picture.width >= 16 && picture.height >= 16));
         ++level) {
      SDL_Texture* texture =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                            picture.width, picture.height);
      if (!texture ||
          SDL_UpdateTexture(texture, nullptr, picture.pixels.data(), picture.width * 4) != 0) {
        log.write("Textures: cannot make " + source.name + ": " + SDL_GetError());
        if (texture) SDL_DestroyTexture(texture);
        break;
      }
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(texture, source.soft ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
      levels.push_back(texture);
      if (opaque) opaque_.insert(texture);
      picture = halved(picture);
    }
    if (!levels.empty()) {
      auto& slot = textures_[source.name];
      for (SDL_Texture* old : slot) {  // the later of two of one name
        opaque_.erase(old);
        SDL_DestroyTexture(old);
      }
      slot = std::move(levels);
    }
  }
}

Textures::~Textures() {
  for (auto& [name, levels] : textures_)
    for (SDL_Texture* texture : levels) SDL_DestroyTexture(texture);
}

SDL_Texture* Textures::find(std::string_view name) const {
  const auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.front();
}

SDL_Texture* Textures::find(std::string_view name, float pixels) const {
  const auto it = textures_.find(name);
  if (it == textures_.end()) return nullptr;
  if (!(pixels > 0)) return it->second.front();
  // The smallest picture still at least as large as it is drawn.
  SDL_Texture* best = it->second.front();
  for (SDL_Texture* level : it->second) {
    int w = 0, h = 0;
    SDL_QueryTexture(level, nullptr, nullptr, &w, &h);
    if (static_cast<float>(std::max(w, h)) < pixels) break;
    best = level;
  }
  return best;
}

}  // namespace frontend
