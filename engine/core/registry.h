#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {

// The component classes that scene files may name, each registered once by its type name.
class Registry {
 public:
  template <class T>
  void add() {
    factories_[std::string(T::kTypeName)] = [] { return std::make_unique<T>(); };
  }
  std::unique_ptr<Component> create(std::string_view type) const;
  bool has(std::string_view type) const { return factories_.find(type) != factories_.end(); }
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::function<std::unique_ptr<Component>()>, std::less<>> factories_;
};

}  // namespace engine
