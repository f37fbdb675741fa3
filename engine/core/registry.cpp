/*
 * Makes components by type name through stored factories; an unknown name gives a null pointer,
 * and names come out sorted.
 */
#include "engine/core/registry.h"

namespace engine {

std::unique_ptr<Component> Registry::create(std::string_view type) const {
  auto it = factories_.find(type);
  if (it == factories_.end()) return nullptr;
  return it->second();
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, factory] : factories_) out.push_back(name);
  return out;
}

}  // namespace engine
