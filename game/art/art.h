#pragma once

#include <cstdint>
#include <span>

#include "engine/render/art.h"

namespace game {

// Everything the game shows and plays that is not a text: every picture of Pictures and every
// clip and music loop of synth.h, as one set that a front end uploads by name. Nothing here
// touches a file, a window or a sound device, so every front end (the desktop's, a web page's)
// makes the same set from the same inputs. Every picture and every sound is left for later
// (engine::ArtImage::later, engine::ArtSound::later): a front end makes each when it first needs
// it.
class Art {
 public:
  static constexpr int kSampleRate = 44100;

  // `font`: the bytes of the TrueType font the letter tiles' capitals are drawn from (the
  // caller finds and reads the file); without a usable font the tiles show blank faces.
  static engine::ArtSet make(std::span<const std::uint8_t> font, int sampleRate = kSampleRate);
};

}  // namespace game
