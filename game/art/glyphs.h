#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace game {

// The letters' typeface, read from the bytes of a TrueType font and rasterised by the game
// itself (stb_truetype), so the art needs no platform library: the desktop reads the file and
// hands the bytes over, a web page fetches them.
//
// The bytes are checked before use (a table directory that lies inside them); a file that is
// not a font leaves the glyphs invalid, and every letter then renders as nothing.
class Glyphs {
 public:
  // Coverage of one glyph: rows from the top, one byte (0..255) a pixel, cropped to its ink.
  struct Bitmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
    std::uint8_t at(int x, int y) const {
      return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
    }
  };

  Glyphs();
  // Copies the bytes.
  explicit Glyphs(std::span<const std::uint8_t> font);
  ~Glyphs();
  Glyphs(Glyphs&&) noexcept;
  Glyphs& operator=(Glyphs&&) noexcept;

  bool valid() const { return info_ != nullptr; }

  // The character with an em of `emPixels` pixels (what a font renderer calls its pixel
  // size). Empty without a valid font, for a character the font lacks or for one with no ink.
  Bitmap render(char32_t character, float emPixels) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<stbtt_fontinfo> info_;
};

// The bytes of the letters' font on this machine: the first of engine::fontCandidates(preferred,
// assets) that reads as a font, the file the window's texts are drawn with too. Empty when
// there is none. The program, the tests and the benchmarks all take their font from here.
std::vector<std::uint8_t> tileFont(const std::string& preferred,
                                   const std::filesystem::path& assets);

}  // namespace game
