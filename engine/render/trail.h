#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A short fading trail behind a moving object (the blade): the places it passed in the last
// `lifetime` seconds of real time, drawn as a ribbon of soft dots that thin and fade with age.
class Trail : public Cloneable<Trail, Component> {
 public:
  static constexpr std::string_view kTypeName = "Trail";

  struct Point {
    Vec3 position;
    double age = 0;
  };

  float lifetime = 0.25f;  // seconds a point stays
  float width = 0.6f;      // world units, at the newest point
  // A move longer than this is a jump (the pointer came down elsewhere): the trail starts
  // afresh instead of drawing a line across the field.
  float jump = 4;
  std::string texture = "blade";
  Color color{1, 1, 1, 0.9f};

  // Ages the points by real time and adds the object's position when it has moved.
  void advance(double realDelta);
  // Oldest first.
  const std::vector<Point>& points() const { return points_; }

  void reflect(Reflector& r) override {
    r.field("lifetime", lifetime);
    r.field("width", width);
    r.field("jump", jump);
    r.field("texture", texture);
    r.field("color", color);
  }

 private:
  // A handful of points: dropping the oldest from the front of a vector costs less than the
  // blocks a deque takes and gives back as the trail comes and goes.
  std::vector<Point> points_;
};

}  // namespace engine
