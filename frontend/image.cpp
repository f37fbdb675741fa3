/*
 * Converts between PNG or other image files and a tightly packed array of 4-byte RGBA pixels, row
 * after row, going through SDL surfaces in both directions.
 */
#include "frontend/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cassert>
#include <cstring>

namespace frontend {

Image::Pixel Image::at(int x, int y) const {
  // The coordinates are checked only in builds with asserts on; the caller must keep them in
  // range.
  assert(x >= 0 && y >= 0 && x < width && y < height);
  return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
}

bool Image::savePng(const std::string& path, std::string* error) const {
  static_assert(sizeof(Pixel) == 4);
  // The surface borrows the pixels instead of copying them, so freeing it leaves them to the
  // image. The const_cast is there because SDL takes a mutable pointer.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<Pixel*>(pixels.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (error) *error = SDL_GetError();
    return false;
  }
  const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok && error) *error = SDL_GetError();
  SDL_FreeSurface(surface);
  return ok;
}

std::optional<Image> Image::load(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return std::nullopt;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return std::nullopt;
  Image image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.pixels.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // Copied row by row because a surface's pitch may exceed width * 4 bytes, while the image has
    // no padding.
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
    std::memcpy(&image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w)], row,
                static_cast<std::size_t>(rgba->w) * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace frontend
