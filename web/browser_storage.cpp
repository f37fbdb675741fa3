/*
 * Picks a free name for a damaged text by asking the caller's `taken` about each candidate in
 * turn; it stores nothing itself.
 */
#include "web/browser_storage.h"

namespace web {

std::optional<std::string> asideName(std::string_view key,
                                     const std::function<bool(const std::string&)>& taken) {
  const std::string first = std::string(key) + ".damaged";
  if (!taken(first)) return first;
  // Numbering starts at 2 because the bare name counts as the first copy.
  for (int n = 2; n <= 99; ++n) {
    std::string name = first + "-" + std::to_string(n);
    if (!taken(name)) return name;
  }
  return std::nullopt;
}

}  // namespace web
