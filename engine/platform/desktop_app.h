#pragma once

#include <string_view>

#include "engine/platform/app_services.h"

namespace engine {

// The desktop: runs `xdg-open URL` with an argument vector, never through a shell.
class DesktopApp : public AppServices {
 public:
  void quit() override { quit_ = true; }
  bool openUrl(std::string_view url) override;
  bool quitRequested() const override { return quit_; }

 private:
  bool quit_ = false;
};

}  // namespace engine
