#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// A fault of a scene's setup: a missing object, component or reference that a step reached
// for. The engine catches it around every step, button binding, timer firing and sequence,
// writes one log line naming the object, the behaviour and the step, and goes on with the
// next event.
class Fault : public std::runtime_error {
 public:
  explicit Fault(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
