#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/art.h"
#include "game/art/art.h"
#include "game/art/glyphs.h"

namespace art_testing {

// The font the program finds first without a $WORDSLICE_FONT (on Debian fonts-dejavu-core's,
// a build dependency); empty when there is none, which the tests that need it report.
inline const std::vector<std::uint8_t>& fontBytes() {
  static const std::vector<std::uint8_t> bytes = game::tileFont({}, WORDSLICE_SOURCE_ASSETS);
  return bytes;
}

// The game's whole art set, made once for the test program.
inline const engine::ArtSet& gameArt() {
  static const engine::ArtSet set = game::Art::make(fontBytes());
  return set;
}

}  // namespace art_testing
