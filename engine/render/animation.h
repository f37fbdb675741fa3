#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// Named clips of keyframes (position, rotation, scale over game time) played on the object.
class Animation : public Cloneable<Animation, Component> {
 public:
  static constexpr std::string_view kTypeName = "Animation";

  struct Key {
    float time = 0;
    Vec3 position{};
    Vec3 rotation{};  // Euler degrees
    Vec3 scale{1, 1, 1};
  };
  struct Clip {
    std::string name;
    std::vector<Key> keys;
    bool loop = false;
  };

  std::vector<Clip> clips;

  void play(const std::string& name);
  void stop(const std::string& name);
  bool isPlaying(const std::string& name) const { return playing_ == name; }
  const std::string& playing() const { return playing_; }

  // Moves the clip on by scaled game time (the world calls this after the per-frame steps).
  void advance(double delta);

  void reflect(Reflector& r) override;

 private:
  std::string playing_;
  double clipTime_ = 0;
  // Clips in scene files are written as texts: "name: t x y z rx ry rz sx sy sz; ...".
  std::vector<std::string> clipTexts_;
};

}  // namespace engine
