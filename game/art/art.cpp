#include "game/art/art.h"

#include "game/art/glyphs.h"
#include "game/art/pictures.h"
#include "game/art/synth.h"

namespace game {

engine::ArtSet Art::make(std::span<const std::uint8_t> font, int sampleRate) {
  engine::ArtSet set;
  const Glyphs glyphs(font);
  for (const std::string& name : Pictures::names())
    if (std::optional<engine::ArtImage> image = Pictures::paint(name, glyphs))
      set.images.push_back(std::move(*image));
  for (const std::string& name : clipNames())
    set.sounds.push_back(engine::ArtSound{name, sampleRate, synthesize(name, sampleRate)});
  for (const std::string& name : musicNames())
    set.sounds.push_back(engine::ArtSound{name, sampleRate, synthesizeMusic(name, sampleRate)});
  return set;
}

}  // namespace game
