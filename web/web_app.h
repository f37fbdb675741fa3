#pragma once

#include <functional>
#include <string_view>

#include "engine/platform/app_services.h"

namespace web {

// The application services of a web page. Quitting ends the page's frame loop (a browser tab
// is closed by the player, not by the page); an address the game may open (isOpenableUrl) is
// handed to the page, which opens it in a new tab.
class WebApp final : public engine::AppServices {
 public:
  using Opener = std::function<bool(std::string_view url)>;
  explicit WebApp(Opener open) : open_(std::move(open)) {}

  void quit() override { quit_ = true; }
  bool openUrl(std::string_view url) override;
  bool quitRequested() const override { return quit_; }

 private:
  Opener open_;
  bool quit_ = false;
};

}  // namespace web
