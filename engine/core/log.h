#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The debug log: every line goes to stderr (unless muted) and is kept in memory, so tests and
// scenarios can read what the game wrote.
class Log {
 public:
  void write(std::string_view line);

  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view needle) const;
  void clear() { lines_.clear(); }
  void setEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<std::string> lines_;
  bool echo_ = true;
};

}  // namespace engine
