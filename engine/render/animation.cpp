#include "engine/render/animation.h"

#include "engine/core/object.h"

namespace engine {

void Animation::play(const std::string& name) {
  playing_ = name;
  clipTime_ = 0;
}

void Animation::stop(const std::string& name) {
  if (playing_ == name) playing_.clear();
}

void Animation::advance(double delta) { (void)delta; }

void Animation::reflect(Reflector& r) { r.field("clips", clipTexts_); }

}  // namespace engine
