#include "app/front_end.h"

#include "app/game_host.h"

#if WORDSLICE_HAS_FRONTEND
#include <limits>

#include "engine/render/draw_list.h"
#include "frontend/client.h"
#include "frontend/frontend.h"
#endif

namespace app {

#if WORDSLICE_HAS_FRONTEND

namespace {

// The window drives the host rather than the bare world, so that the player's input is routed
// and an interstitial stops the game exactly as in headless runs, and the house ads' banners
// and interstitial are painted over the game.
class HostClient : public frontend::Client {
 public:
  HostClient(GameHost& host, std::int64_t frameLimit) : host_(host), limit_(frameLimit) {}

  void pointerDown(engine::Vec2 screen) override { host_.pointerDown(screen); }
  void pointerMove(engine::Vec2 screen) override { host_.pointerMove(screen); }
  void pointerUp(engine::Vec2 screen) override { host_.pointerUp(screen); }
  void keyPressed(engine::Input::Key key) override { host_.keyPressed(key); }

  void setScreenSize(engine::Vec2 size) override { host_.world().setScreenSize(size); }
  void step(double realDelta) override {
    host_.step(realDelta);
    ++steps_;
  }
  engine::DrawList drawList() override {
    return engine::buildDrawList(
        host_.world(), [this](engine::DrawList& list) { host_.ads().appendOverlay(list); });
  }
  bool quitRequested() const override {
    return host_.quitRequested() || (limit_ > 0 && steps_ >= limit_);
  }

 private:
  GameHost& host_;
  std::int64_t limit_;
  std::int64_t steps_ = 0;
};

frontend::Options frontOptions(GameHost& host) {
  frontend::Options o;
  o.width = static_cast<int>(host.options().screen.x);
  o.height = static_cast<int>(host.options().screen.y);
  o.mute = host.options().mute;
  o.assets = host.resources().root();
  return o;
}

}  // namespace

std::optional<std::string> whyNoWindow() {
  return std::nullopt;
}

int playWindowed(GameHost& host, std::int64_t frames, std::ostream& err) {
  HostClient client(host, frames);
  const std::size_t logged = host.log().lines().size();
  if (frontend::run(client, host.log(), frontOptions(host)) == 0) return 0;
  // The front end wrote why to the debug log.
  const auto& lines = host.log().lines();
  err << "wordslice: no window could be opened"
      << (lines.size() > logged ? ": " + lines.back() : std::string()) << "\n";
  return 2;
}

std::optional<std::string> whyNoScreenshots() {
  return std::nullopt;
}

bool takeScreenshot(GameHost& host, std::int64_t frames, const std::string& file,
                    std::string& error) {
  if (frames > std::numeric_limits<int>::max()) {
    error = "a screenshot can be taken at frame " +
            std::to_string(std::numeric_limits<int>::max()) + " at the latest";
    return false;
  }
  HostClient client(host, 0);
  const std::size_t logged = host.log().lines().size();
  if (frontend::screenshot(client, host.log(), static_cast<int>(frames), file, frontOptions(host)))
    return true;
  // The front end wrote why to the debug log.
  const auto& lines = host.log().lines();
  error = lines.size() > logged ? lines.back() : "the front end could not paint the frame";
  return false;
}

#else

namespace {
constexpr const char* kNoWindow = "this build leaves the windowed front end out";
constexpr const char* kNoScreenshot = "this build leaves out the front end that paints them";
}  // namespace

std::optional<std::string> whyNoWindow() {
  return kNoWindow;
}

int playWindowed(GameHost&, std::int64_t, std::ostream& err) {
  err << "wordslice: " << kNoWindow << "\n";
  return 2;
}

std::optional<std::string> whyNoScreenshots() {
  return kNoScreenshot;
}

bool takeScreenshot(GameHost&, std::int64_t, const std::string&, std::string& error) {
  error = kNoScreenshot;
  return false;
}

#endif

}  // namespace app
