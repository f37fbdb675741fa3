#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/app_services.h"

namespace engine {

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
  bool stopRequested() const override;
  // The window's clipboard, once the front end that owns the window hands it over.
  bool copyText(std::string_view text) override { return clipboard_ && clipboard_(text); }
  void setClipboard(std::function<bool(std::string_view)> clipboard) {
    clipboard_ = std::move(clipboard);
  }

  // Reaps the openers that have ended, without waiting; returns how many are still running.
  std::size_t reapOpeners();

 private:
  std::string opener_;
  std::vector<int> running_;  // process ids
  bool quit_ = false;
  std::function<bool(std::string_view)> clipboard_;
};

}  // namespace engine
