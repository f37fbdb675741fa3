#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// Named clips of keyframes that move the object: local position, rotation (Euler degrees)
// and scale over scaled game time, linearly between keys. One clip plays at a time; a
// looping clip starts over after its last key, any other holds its last key and stops.
// Animation events call an operation of the object's behaviours by name when the clip's
// time passes theirs (an event at the end of a looping clip fires once per pass).
//
// In a scene file both lists are texts, so the loader needs no special case:
//   {"type": "Animation",
//    "clips": ["arm: 0 0 0 0; 0.5 0 2 0 0 0 90; 1 0 0 0 0 0 0 2 2 2",
//              "spin loop: 0 0 0 0 0 0 0; 1 0 0 0 0 360 0"],
//    "events": ["arm 0.5 dealLetters"],
//    "playOnStart": "spin"}
// A clip is "<name>[ loop]: <key>; <key>; ..."; a key is its time in seconds followed by the
// position (3 numbers), then optionally the rotation (3 more), then optionally the scale (3
// more): 4, 7 or 10 numbers; a rotation left out is 0 0 0 and a scale left out is 1 1 1. Keys
// come in order of time. An event is "<clip> <time> <operation>". A text that cannot be read
// throws a Fault naming the clip and what is wrong, which the scene loader reports with the
// file and the object.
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
    float length() const { return keys.empty() ? 0.0f : keys.back().time; }
  };
  struct Event {
    std::string clip;
    float time = 0;
    std::string operation;
  };

  std::vector<Clip> clips;
  std::vector<Event> events;
  // Played the first time the world advances the animation; empty for none.
  std::string playOnStart;

  // Starts a clip from its beginning, replacing the one playing. Throws a Fault when the
  // object has no clip of that name.
  void play(const std::string& name);
  // Stops the clip if it is the one playing, leaving the object where it is. Throws a Fault
  // when the object has no clip of that name.
  void stop(const std::string& name);
  bool isPlaying(const std::string& name) const { return !name.empty() && playing_ == name; }
  const std::string& playing() const { return playing_; }
  // Seconds into the clip playing.
  double clipTime() const { return clipTime_; }
  const Clip* findClip(const std::string& name) const;

  // Moves the clip on by scaled game time, applies the pose to the object and fires the
  // events passed (the world calls this after the per-frame steps). An event that plays or
  // stops a clip ends this advance.
  void advance(double delta);

  void reflect(Reflector& r) override;

  // The text forms of the scene file, both ways; parsing throws a Fault.
  static Clip parseClip(const std::string& text);
  static std::string formatClip(const Clip& clip);
  static Event parseEvent(const std::string& text);
  static std::string formatEvent(const Event& event);

 private:
  void apply(const Clip& clip, double t);
  // Fires the clip's events in (from, to], or [from, to] from the start of a pass. Returns
  // false when an event started or stopped a clip.
  bool fire(const std::string& clip, double from, double to, bool fromStart);

  std::string playing_;
  double clipTime_ = 0;
  bool fresh_ = false;  // nothing of the clip has been played yet
  bool autoPlayed_ = false;
  std::uint64_t playSerial_ = 0;  // changes with every play and stop
};

}  // namespace engine
