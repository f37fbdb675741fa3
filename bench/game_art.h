#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/render/art.h"
#include "game/art/art.h"

namespace bench_support {

// The game's pictures and sounds as the desktop program makes them, with Debian's font.
inline engine::ArtSet makeGameArt() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
  const std::vector<std::uint8_t> font{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
  return game::Art::make(font);
}

inline const engine::ArtSet& gameArt() {
  static const engine::ArtSet art = makeGameArt();
  return art;
}

}  // namespace bench_support
