#include "game/art/glyphs.h"

#include <algorithm>

#include "engine/platform/font_files.h"

// stb_truetype is C written for speed, not for our warnings: its implementation lives in this
// file only, private to it, and its warnings stay here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace game {

namespace {

std::uint32_t bigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

// stb_truetype trusts the offsets it reads: make sure a single font's table directory, and
// every table it names, lies inside the bytes before it is handed over.
bool plausibleFont(std::span<const std::uint8_t> b) {
  if (b.size() < 12) return false;
  const std::uint32_t tag = bigEndian32(b, 0);
  if (tag != 0x00010000u && tag != 0x74727565u /* "true" */) return false;
  const std::size_t tables = (std::size_t{b[4]} << 8) | b[5];
  if (tables == 0 || 12 + 16 * tables > b.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t entry = 12 + 16 * i;
    const std::uint64_t offset = bigEndian32(b, entry + 8), length = bigEndian32(b, entry + 12);
    if (offset + length > b.size()) return false;
  }
  return true;
}

}  // namespace

Glyphs::Glyphs() = default;
Glyphs::~Glyphs() = default;
Glyphs::Glyphs(Glyphs&&) noexcept = default;
Glyphs& Glyphs::operator=(Glyphs&&) noexcept = default;

Glyphs::Glyphs(std::span<const std::uint8_t> font) : bytes_(font.begin(), font.end()) {
  if (!plausibleFont(bytes_)) return;
  auto info = std::make_unique<stbtt_fontinfo>();
  if (stbtt_InitFont(info.get(), bytes_.data(), 0) == 0) return;
  info_ = std::move(info);
}

Glyphs::Bitmap Glyphs::render(char32_t character, float emPixels) const {
  Bitmap out;
  if (!info_ || !(emPixels > 0)) return out;
  const int glyph = stbtt_FindGlyphIndex(info_.get(), static_cast<int>(character));
  if (glyph == 0) return out;
  const float scale = stbtt_ScaleForMappingEmToPixels(info_.get(), emPixels);
  int w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* pixels =
      stbtt_GetGlyphBitmap(info_.get(), scale, scale, glyph, &w, &h, &xoff, &yoff);
  if (!pixels) return out;
  // The bitmap's box is the outline's, rounded out: crop it to the pixels that have ink, so
  // that a caller centring the ink need not know the font's metrics.
  int minX = w, minY = h, maxX = -1, maxY = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[y * w + x] > 0) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  if (maxX >= 0) {
    out.width = maxX - minX + 1;
    out.height = maxY - minY + 1;
    out.alpha.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = minY; y <= maxY; ++y)
      for (int x = minX; x <= maxX; ++x) out.alpha.push_back(pixels[y * w + x]);
  }
  stbtt_FreeBitmap(pixels, nullptr);
  return out;
}

std::vector<std::uint8_t> tileFont(const std::string& preferred,
                                   const std::filesystem::path& assets) {
  return engine::readFirstFont(
      engine::fontCandidates(preferred, assets),
      [](std::span<const std::uint8_t> bytes) { return Glyphs(bytes).valid(); });
}

}  // namespace game
