#include "app/front_end.h"

#include "app/local_game.h"
#include "app/scenario/input_event.h"

#if WORDSLICE_HAS_FRONTEND
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "engine/platform/desktop_app.h"
#include "frontend/frontend.h"
#include "game/art/art.h"
#include "game/art/glyphs.h"
#endif

namespace app {

#if WORDSLICE_HAS_FRONTEND

namespace {

// --- the game's art, title and font for the front end -------------------------------------
// The front end uploads whatever it is handed. $WORDSLICE_FONT names a font to prefer; the
// font for the tiles' capitals is the first file of those the front end looks through for its
// own (engine::fontCandidates) that reads as a font.
std::string preferredFont() {
  const char* env = std::getenv("WORDSLICE_FONT");
  return env ? env : "";
}

engine::ArtSet gameArt(LocalGame& host) {
  const std::vector<std::uint8_t> font = game::tileFont(preferredFont(), host.resources().root());
  if (!font.empty()) return game::Art::make(font);
  host.log().write("Art: no font for the letter tiles; they show blank faces");
  return game::Art::make({});
}
constexpr const char* kTitle = "wordslice";
// -------------------------------------------------------------------------------------------

// The window drives the host, so that the player's input is routed and an interstitial stops
// the game exactly as in headless runs; the host's draw lists frame the pictures uploaded.
frontend::Options frontOptions(LocalGame& host, engine::ArtSet art) {
  host.setTextureTable(art.textureTable());
  frontend::Options o;
  o.title = kTitle;
  o.art = std::make_shared<const engine::ArtSet>(std::move(art));
  o.fontPath = preferredFont();
  o.width = static_cast<int>(host.options().screen.x);
  o.height = static_cast<int>(host.options().screen.y);
  o.mute = host.options().mute;
  // A player who chose full screen gets a window that opens so, rather than one that jumps
  // into it at the first frame.
  o.fullscreen = host.options().fullScreen || host.outputSettings().fullScreen;
  o.assets = host.resources().root();
  return o;
}

// What the window drives: the driver for everything, and the typed characters straight to the
// host, which takes them as it takes keys (a driver such as the bot takes no text).
class TypingClient : public engine::Client {
 public:
  TypingClient(LocalGame& host, engine::Client& driver) : host_(host), driver_(driver) {}

  void pointerDown(engine::Vec2 screen) override { driver_.pointerDown(screen); }
  void pointerMove(engine::Vec2 screen) override { driver_.pointerMove(screen); }
  void pointerUp(engine::Vec2 screen) override { driver_.pointerUp(screen); }
  void keyPressed(engine::Input::Key key) override { driver_.keyPressed(key); }
  void typed(std::string_view text) override { host_.typed(text); }
  void scrolled(float notches) override { driver_.scrolled(notches); }
  void focusChanged(bool focused) override { driver_.focusChanged(focused); }
  void fullScreenChanged(bool fullScreen) override { driver_.fullScreenChanged(fullScreen); }
  void setScreenSize(engine::Vec2 size) override { driver_.setScreenSize(size); }
  void setSafeArea(engine::Insets insets) override { driver_.setSafeArea(insets); }
  bool step(double realDelta) override { return driver_.step(realDelta); }
  engine::DrawList drawList() override { return driver_.drawList(); }
  engine::OutputSettings outputSettings() const override { return driver_.outputSettings(); }
  bool quitRequested() const override { return driver_.quitRequested(); }

 private:
  LocalGame& host_;
  engine::Client& driver_;
};

}  // namespace

std::optional<std::string> whyNoWindow() {
#if defined(__linux__)
  // Without a display SDL falls back on its offscreen driver, and the game would play in a
  // window nobody can see. A driver named in SDL_VIDEODRIVER is the user's own choice.
  const auto given = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (!given("DISPLAY") && !given("WAYLAND_DISPLAY") && !given("SDL_VIDEODRIVER"))
    return std::string(
        "there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set): the game's "
        "window opens in a desktop session");
#endif
  return std::nullopt;
}

int playWindowed(LocalGame& host, std::int64_t frames, std::ostream& err) {
  return playWindowed(host, host, frames, err);
}

int playWindowed(LocalGame& host, engine::Client& driver, std::int64_t frames, std::ostream& err) {
  frontend::Options options = frontOptions(host, gameArt(host));
  options.frames = frames;
  const std::size_t logged = host.log().written();
  TypingClient client(host, driver);
  auto* desktop = dynamic_cast<engine::DesktopApp*>(&host.app());
  if (desktop) desktop->setClipboard(frontend::copyToClipboard);
  const int code = frontend::run(client, host.log(), std::move(options));
  if (desktop) desktop->setClipboard(nullptr);
  if (code == 0) return 0;
  // The front end wrote why to the debug log.
  const auto& lines = host.log().lines();
  err << "wordslice: no window could be opened"
      << (host.log().written() > logged ? ": " + lines.back() : std::string()) << "\n";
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
  const frontend::Options options = frontOptions(host, gameArt(host));
  const std::size_t logged = host.log().written();
  if (frontend::screenshot(host, host.log(), static_cast<int>(frames), file, options)) return true;
  // The front end wrote why to the debug log.
  const auto& lines = host.log().lines();
  error = host.log().written() > logged ? lines.back() : "the front end could not paint the frame";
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

int playWindowed(LocalGame&, engine::Client&, std::int64_t, std::ostream& err) {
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
