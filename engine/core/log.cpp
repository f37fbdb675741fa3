#include "engine/core/log.h"

#include <algorithm>
#include <iostream>

namespace engine {

void Log::write(std::string_view line) {
  lines_.emplace_back(line);
  if (echo_) std::cerr << line << '\n';
}

bool Log::contains(std::string_view needle) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
    return line.find(needle) != std::string::npos;
  });
}

}  // namespace engine
