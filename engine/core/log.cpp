/*
 * Appends each message to one in-memory list, which contains() searches, then passes it on to
 * stderr, the notices or a sink depending on the call.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <iostream>

namespace engine {

// With 8192 lines kept, the oldest 4096 go first, so 4097 remain after the append.
void Log::write(std::string_view line) {
  // Dropping the older half at once keeps the cost of a line constant.
  if (lines_.size() >= 2 * kKeptLines)
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kKeptLines));
  lines_.emplace_back(line);
  ++written_;
  if (echo_) std::cerr << line << '\n';
}

void Log::notice(std::string_view sentence) {
  lines_.emplace_back(sentence);
  notices_.emplace_back(sentence);
  // A set sink replaces the stderr output and is called even with echo off.
  if (sink_)
    sink_(sentence);
  else if (echo_)
    std::cerr << sentence << '\n';
}

void Log::screenNotice(std::string_view sentence) {
  lines_.emplace_back(sentence);
  notices_.emplace_back(sentence);
}

// Looks within single lines; one that write() has dropped is no longer found.
bool Log::contains(std::string_view needle) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
    return line.find(needle) != std::string::npos;
  });
}

}  // namespace engine
