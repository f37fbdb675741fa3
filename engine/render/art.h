#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// A picture a scene can name (a renderer's or an image's `texture`): straight (not
// premultiplied) 8-bit RGBA, rows from the top, width * height * 4 bytes. A draw item's colour
// multiplies it, so its white parts take that colour exactly.
//
// `border`: how far in from each edge, in the image's own pixels, its frame reaches (a
// button's rounded corners). Drawn over an upright box, the frame keeps its shape and the
// middle stretches (see DrawItem::frame); all zero for a picture that stretches whole.
//
// `soft`: a picture without a hard edge anywhere (a gradient, a glow), which looks the same
// stretched without smoothing; a painter may stretch it so when that is faster (SDL's software
// renderer copies a large opaque picture about a third faster), and smooths every other.
//
// `later`: a picture painted only when it is first drawn (a letter face at a size the player
// may never choose): `rgba` stays empty until paint() and `later` paints it, while its size,
// border and softness are known from the start, for the texture table.
struct ArtImage {
  std::string name;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  Insets border;
  bool soft = false;
  std::function<std::vector<std::uint8_t>()> later;

  bool painted() const { return !later || !rgba.empty(); }
  // Whether `rgba` holds a picture: width * height * 4 bytes, and at least one pixel.
  bool hasPixels() const;
  // Paints a picture left for later (nothing for one already painted); `rgba` holds it after.
  void paint();
};

// A sound clip a scene can name: mono samples in [-1, 1] at `sampleRate` a second.
//
// `later`: a clip made only when it is first wanted (a web page has no sound before the
// player's first tap): `samples` stays empty until make() and `later` makes them.
struct ArtSound {
  std::string name;
  int sampleRate = 0;
  std::vector<float> samples;
  std::function<std::vector<float>()> later;

  bool made() const { return !later || !samples.empty(); }
  // Makes a clip left for later (nothing for one made already); `samples` holds it after.
  void make();
};

// What the draw-list builder must know of a texture to frame it: its size in pixels and its
// border (see ArtImage).
struct TextureInfo {
  int width = 0, height = 0;
  Insets border;
};
using TextureTable = std::map<std::string, TextureInfo, std::less<>>;

// Every picture and sound a game brings, made once at start by the game and handed to the
// front end, which uploads them; the front end knows them only by name. A second front end
// (a web page) uploads the same set.
struct ArtSet {
  std::vector<ArtImage> images;
  std::vector<ArtSound> sounds;

  // The one of that name, or null.
  const ArtImage* image(std::string_view name) const;
  const ArtSound* sound(std::string_view name) const;
  // The size and border of every image, for buildDrawList.
  TextureTable textureTable() const;
};

}  // namespace engine
