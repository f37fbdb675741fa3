#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Application services: quit and open-URL.
class AppServices {
 public:
  virtual ~AppServices() = default;
  virtual void quit() = 0;
  // Opens an http or https address in the desktop's browser. Any other address is refused
  // (returns false) and nothing runs.
  virtual bool openUrl(std::string_view url) = 0;
  virtual bool quitRequested() const = 0;
};

// True for an address that the game may hand to the desktop's opener: http or https, with a
// host, and no characters that a terminal or a shell would treat specially.
bool isOpenableUrl(std::string_view url);

// The desktop: starts `xdg-open URL` with an argument vector, never through a shell, and does
// not wait for it: the frame loop goes on while the browser starts. Openers that have ended
// are reaped without blocking at every later openUrl() and when the app goes, so none stays
// behind as a zombie; one still running at the end is left to the system.
class DesktopApp : public AppServices {
 public:
  // `opener`: the program given the address as its one argument, looked up in PATH.
  explicit DesktopApp(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
  ~DesktopApp() override;
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  void quit() override { quit_ = true; }
  // True when the opener was started (not whether the browser showed the page).
  bool openUrl(std::string_view url) override;
  bool quitRequested() const override { return quit_; }

  // Reaps the openers that have ended, without waiting; returns how many are still running.
  std::size_t reapOpeners();

 private:
  std::string opener_;
  std::vector<int> running_;  // process ids
  bool quit_ = false;
};

// Headless runs and tests: records what was asked.
class RecordingApp : public AppServices {
 public:
  void quit() override { quit_ = true; }
  bool openUrl(std::string_view url) override;
  bool quitRequested() const override { return quit_; }
  const std::vector<std::string>& openedUrls() const { return opened_; }
  void resetQuit() { quit_ = false; }

 private:
  bool quit_ = false;
  std::vector<std::string> opened_;
};

}  // namespace engine
