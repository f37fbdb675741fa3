#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The debug log: every line goes to stderr (unless muted) and is kept in memory, so tests and
// scenarios can read what the game wrote.
class Log {
 public:
  void write(std::string_view line);
  // A sentence for the player (a word list that cannot be read): a line of the log like any
  // other, kept among notices() for the screen, and said once outside the log too: to the
  // sink when one is set (the program's error stream), else on stderr when echoing.
  void notice(std::string_view sentence);
  const std::vector<std::string>& notices() const { return notices_; }
  void setNoticeSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view needle) const;
  void clear() { lines_.clear(); }
  void setEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<std::string> lines_;
  std::vector<std::string> notices_;
  std::function<void(std::string_view)> sink_;
  bool echo_ = true;
};

}  // namespace engine
