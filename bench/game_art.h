#pragma once

#include "engine/render/art.h"
#include "game/art/art.h"
#include "game/art/glyphs.h"

namespace bench_support {

// The game's pictures and sounds as the desktop program makes them, with the font it finds
// first without a $WORDSLICE_FONT.
inline engine::ArtSet makeGameArt() {
  return game::Art::make(game::tileFont({}, WORDSLICE_SOURCE_ASSETS));
}

inline const engine::ArtSet& gameArt() {
  static const engine::ArtSet art = makeGameArt();
  return art;
}

}  // namespace bench_support
