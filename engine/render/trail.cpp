#include "engine/render/trail.h"

#include "engine/core/object.h"

namespace engine {

void Trail::advance(double realDelta) {
  for (Point& p : points_) p.age += realDelta;
  while (!points_.empty() && points_.front().age > lifetime) points_.pop_front();
  const Vec3 now = object().position();
  if (!points_.empty()) {
    const float moved = (now - points_.back().position).length();
    if (moved < 0.01f) return;
    if (moved > jump) points_.clear();
  }
  points_.push_back({now, 0});
}

}  // namespace engine
