#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

// Pixels read back from the renderer or from a PNG file: RGBA, 8 bits each, rows from the
// top of the picture.
struct Image {
  struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
  };

  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;

  // (x, y) with y counted from the top row; the point must lie inside.
  Pixel at(int x, int y) const;

  // Writes a PNG; false (with SDL's reason in `error`) when it cannot.
  bool savePng(const std::string& path, std::string* error = nullptr) const;
  // Reads a PNG (or any format SDL_image knows); nothing when the file cannot be read.
  static std::optional<Image> load(const std::string& path);
};

}  // namespace frontend
