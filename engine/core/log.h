#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The debug log: every line goes to stderr (unless muted), and the latest ones (at least
// kKeptLines) are kept in memory, so tests and scenarios can read what the game wrote while a
// long session's memory does not grow with every line.
class Log {
 public:
  static constexpr std::size_t kKeptLines = 4096;

  void write(std::string_view line);
  // A sentence for the player (a word list that cannot be read): a line of the log like any
  // other, kept among notices() for the screen, and said once outside the log too: to the
  // sink when one is set (the program's error stream), else on stderr when echoing.
  void notice(std::string_view sentence);
  // A sentence for the screen alone, when its fuller form has been said elsewhere (the store's
  // notice, with the file's whole path, on the program's error stream): kept among notices()
  // and written to the log, not echoed.
  void screenNotice(std::string_view sentence);
  const std::vector<std::string>& notices() const { return notices_; }
  void setNoticeSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }

  // The kept lines, oldest first.
  const std::vector<std::string>& lines() const { return lines_; }
  // Every line written since the start or the last clear(), the dropped ones included.
  std::size_t written() const { return written_; }
  bool contains(std::string_view needle) const;
  void clear() {
    lines_.clear();
    written_ = 0;
  }
  void setEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<std::string> lines_;
  std::size_t written_ = 0;
  std::vector<std::string> notices_;
  std::function<void(std::string_view)> sink_;
  bool echo_ = true;
};

}  // namespace engine
