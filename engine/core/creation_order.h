#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// A set of objects kept in creation order (ascending ids), each at most once: what a system
// keeps of the objects it serves. Keeping one costs a binary search. Dropping one leaves a gap
// that the walks skip, closed all at once when the gaps are half the list, so that a scene
// load dropping every object costs a walk of the list, not one shift of it per object.
class CreationOrder {
 public:
  void keep(Object& object) {
    const auto at = place(object.id());
    if (at == entries_.end() || at->first != object.id())
      entries_.insert(at, {object.id(), &object});
  }
  void drop(const Object& object) {
    const auto at = place(object.id());
    if (at == entries_.end() || at->first != object.id() || at->second == nullptr) return;
    at->second = nullptr;
    if (++gaps_ * 2 > entries_.size()) {
      std::erase_if(entries_, [](const Entry& e) { return e.second == nullptr; });
      gaps_ = 0;
    }
  }
  bool empty() const { return entries_.size() == gaps_; }
  // Calls f(Object&) for each object kept, in creation order; f must not keep or drop any.
  template <class F>
  void forEach(F&& f) const {
    for (const Entry& e : entries_)
      if (e.second != nullptr) f(*e.second);
  }

 private:
  using Entry = std::pair<ObjectId, Object*>;
  std::vector<Entry>::iterator place(ObjectId id) {
    return std::lower_bound(entries_.begin(), entries_.end(), id,
                            [](const Entry& e, ObjectId wanted) { return e.first < wanted; });
  }

  std::vector<Entry> entries_;
  std::size_t gaps_ = 0;
};

}  // namespace engine
