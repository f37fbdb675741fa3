#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// A set of objects kept in creation order (ascending ids), each at most once: what a system
// keeps of the objects it serves. Keeping or dropping one costs a binary search.
class CreationOrder {
 public:
  void keep(Object& object) {
    const auto at = place(object);
    if (at == objects_.end() || *at != &object) objects_.insert(at, &object);
  }
  void drop(Object& object) {
    const auto at = place(object);
    if (at != objects_.end() && *at == &object) objects_.erase(at);
  }
  bool empty() const { return objects_.empty(); }
  std::vector<Object*>::const_iterator begin() const { return objects_.begin(); }
  std::vector<Object*>::const_iterator end() const { return objects_.end(); }

 private:
  std::vector<Object*>::iterator place(const Object& object) {
    return std::lower_bound(objects_.begin(), objects_.end(), object.id(),
                            [](const Object* o, ObjectId id) { return o->id() < id; });
  }

  std::vector<Object*> objects_;
};

}  // namespace engine
