#include "game/art/art.h"

#include <memory>
#include <optional>

#include "game/art/glyphs.h"
#include "game/art/pictures.h"
#include "game/art/synth.h"

namespace game {

engine::ArtSet Art::make(std::span<const std::uint8_t> font, int sampleRate) {
  engine::ArtSet set;
  const auto glyphs = std::make_shared<const Glyphs>(font);
  // Every picture is painted when first drawn: a player sees one of the three sizes of letter
  // faces, a face only once a tile shows it, the sky's faint letters a few at a time, and the
  // first frame only the sky.
  for (const std::string& name : Pictures::names()) {
    std::optional<engine::ArtImage> image = Pictures::sketch(name);
    if (!image) continue;
    image->later = [glyphs, name] { return Pictures::paint(name, *glyphs)->rgba; };
    set.images.push_back(std::move(*image));
  }
  // Every sound is made when first wanted: most of the set's making is the music's.
  for (const std::string& name : clipNames())
    set.sounds.push_back(engine::ArtSound{
        name, sampleRate, {}, [name, sampleRate] { return synthesize(name, sampleRate); }});
  for (const std::string& name : musicNames())
    set.sounds.push_back(engine::ArtSound{
        name, sampleRate, {}, [name, sampleRate] { return synthesizeMusic(name, sampleRate); }});
  return set;
}

}  // namespace game
