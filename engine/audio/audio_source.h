#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {

// An object's own sound output.
class AudioSource : public Cloneable<AudioSource, Component> {
 public:
  static constexpr std::string_view kTypeName = "AudioSource";

  float volume = 1;

  // Plays a clip once, at `volumeScale` times this source's volume.
  void playOneShot(const std::string& clip, float volumeScale = 1);

  void reflect(Reflector& r) override { r.field("volume", volume); }
};

}  // namespace engine
