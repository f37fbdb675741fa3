#include "app/front_end.h"

#include "app/local_game.h"

#if WORDSLICE_HAS_FRONTEND
#include <limits>

#include "frontend/frontend.h"
#endif

namespace app {

#if WORDSLICE_HAS_FRONTEND

namespace {

frontend::Options frontOptions(LocalGame& host) {
  frontend::Options o;
  o.width = static_cast<int>(host.options().screen.x);
  o.height = static_cast<int>(host.options().screen.y);
  o.mute = host.options().mute;
  o.assets = host.resources().root();
  o.title = "wordslice";
  return o;
}

}  // namespace

std::optional<std::string> whyNoWindow() {
  return std::nullopt;
}

int playWindowed(LocalGame& host, std::int64_t frames, std::ostream& err) {
  frontend::Options options = frontOptions(host);
  options.frames = frames;
  const std::size_t logged = host.log().lines().size();
  if (frontend::run(host, host.log(), options) == 0) return 0;
  // The front end wrote why to the debug log.
  const auto& lines = host.log().lines();
  err << "wordslice: no window could be opened"
      << (lines.size() > logged ? ": " + lines.back() : std::string()) << "\n";
  return 2;
}

std::optional<std::string> whyNoScreenshots() {
  return std::nullopt;
}

bool takeScreenshot(LocalGame& host, std::int64_t frames, const std::string& file,
                    std::string& error) {
  if (frames > std::numeric_limits<int>::max()) {
    error = "a screenshot can be taken at frame " +
            std::to_string(std::numeric_limits<int>::max()) + " at the latest";
    return false;
  }
  const std::size_t logged = host.log().lines().size();
  if (frontend::screenshot(host, host.log(), static_cast<int>(frames), file, frontOptions(host)))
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

int playWindowed(LocalGame&, std::int64_t, std::ostream& err) {
  err << "wordslice: " << kNoWindow << "\n";
  return 2;
}

std::optional<std::string> whyNoScreenshots() {
  return kNoScreenshot;
}

bool takeScreenshot(LocalGame&, std::int64_t, const std::string&, std::string& error) {
  error = kNoScreenshot;
  return false;
}

#endif

}  // namespace app
