#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/platform/app_services.h"

namespace web {

// The application services of a web page. Quitting ends the page's frame loop (a browser tab
// is closed by the player, not by the page); an address the game may open (isOpenableUrl) is
// handed to the page, which opens it in a new tab.
class WebApp final : public engine::AppServices {
 public:
  using Opener = std::function<bool(std::string_view url)>;
  using Copier = std::function<bool(std::string_view text)>;
  explicit WebApp(Opener open, Copier copy = nullptr, std::string address = {})
      : open_(std::move(open)), copy_(std::move(copy)), address_(std::move(address)) {}

  void quit() override { quit_ = true; }
  bool canQuit() const override { return false; }
  bool openUrl(std::string_view url) override;
  bool quitRequested() const override { return quit_; }
  // The browser's clipboard, and the page's address (without its query), for SHARE.
  bool copyText(std::string_view text) override { return copy_ && copy_(text); }
  std::string pageAddress() const override { return address_; }
  // What the page found: whether the browser has navigator.vibrate.
  bool canVibrate() const override { return vibrate_; }
  void setCanVibrate(bool can) { vibrate_ = can; }

 private:
  Opener open_;
  Copier copy_;
  std::string address_;
  bool quit_ = false;
  bool vibrate_ = false;
};

}  // namespace web
