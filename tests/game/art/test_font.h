#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/render/art.h"
#include "game/art/art.h"

namespace art_testing {

// The font the desktop build finds first on Debian (fonts-dejavu-core is a build dependency);
// empty when it is missing, which the tests that need it report.
inline const std::vector<std::uint8_t>& fontBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
  }();
  return bytes;
}

// The game's whole art set, made once for the test program.
inline const engine::ArtSet& gameArt() {
  static const engine::ArtSet set = game::Art::make(fontBytes());
  return set;
}

}  // namespace art_testing
