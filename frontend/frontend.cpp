#include "frontend/frontend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "engine/platform/stop_signals.h"
#include "frontend/display.h"
#include "frontend/output_follower.h"
#include "frontend/sounds.h"
#include "frontend/world_client.h"

namespace frontend {

namespace {

constexpr double kFrameTarget = 1.0 / 60.0;

// The program's own SIGTERM and SIGINT handlers stay: SDL would otherwise turn them into a
// quit event that a screenshot never reads.
void keepOurSignalHandlers() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// A screenshot shows nothing on the desktop, so it needs no display: SDL's dummy video driver
// paints it with the software renderer, without probing for an X or Wayland display first (and
// without the warnings their libraries print where there is none). SDL_VIDEODRIVER in the
// environment still chooses another. Only for the screenshot: a window opened later in the
// same process looks for the desktop's display again.
class NoDisplayNeeded {
 public:
  // An SDL_VIDEODRIVER set to nothing names no driver: SDL would probe for a display again.
  NoDisplayNeeded() {
    const char* named = std::getenv("SDL_VIDEODRIVER");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy",
                            named && *named ? SDL_HINT_NORMAL : SDL_HINT_OVERRIDE);
  }
  ~NoDisplayNeeded() { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }
  NoDisplayNeeded(const NoDisplayNeeded&) = delete;
  NoDisplayNeeded& operator=(const NoDisplayNeeded&) = delete;
};

Display::Config displayConfig(const Options& options, bool headless) {
  Display::Config config;
  config.window.width = options.width;
  config.window.height = options.height;
  config.window.title = options.title;
  config.window.hidden = headless;
  config.window.fullscreen = options.fullscreen && !headless;
  config.window.vsync = options.vsync && !headless;
  config.window.software = options.software;
  config.window.fitToDisplay = !headless;
  config.fontPath = options.fontPath;
  config.assets = options.assets;
  config.art = options.art.get();
  return config;
}

// Passes the player's input on, and tells the output follower when F11 changed full screen,
// so that the setting the client is about to write is not applied a second time.
class FollowingSink : public engine::InputSink {
 public:
  FollowingSink(engine::Client& client, OutputFollower& follower)
      : client_(client), follower_(follower) {}
  void pointerDown(engine::Vec2 screen) override { client_.pointerDown(screen); }
  void pointerMove(engine::Vec2 screen) override { client_.pointerMove(screen); }
  void pointerUp(engine::Vec2 screen) override { client_.pointerUp(screen); }
  void keyPressed(engine::Input::Key key) override { client_.keyPressed(key); }
  void typed(std::string_view text) override { client_.typed(text); }
  void scrolled(float notches) override { client_.scrolled(notches); }
  void focusChanged(bool focused) override { client_.focusChanged(focused); }
  void fullScreenChanged(bool fullScreen) override {
    follower_.fullScreenIs(fullScreen);
    client_.fullScreenChanged(fullScreen);
  }

 private:
  engine::Client& client_;
  OutputFollower& follower_;
};

void applyOutput(const OutputFollower::Changes& changes, Window& window, Sounds& sounds) {
  // These are tested for presence, not for truth: a value of false still turns full screen off or
  // unmutes, and an absent one leaves the output alone.
  if (changes.fullScreen) window.setFullscreen(*changes.fullScreen);
  if (changes.volume) sounds.setVolume(*changes.volume);
  if (changes.muted) sounds.setMuted(*changes.muted);
}

double secondsSince(Uint64 start) {
  return static_cast<double>(SDL_GetPerformanceCounter() - start) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

engine::TextureTable tableOf(const Options& options) {
  return options.art ? options.art->textureTable() : engine::TextureTable{};
}

}  // namespace

int run(engine::Client& client, engine::Log& log, Options options) {
  try {
    keepOurSignalHandlers();
    Display display(displayConfig(options, false), log);
    static const engine::ArtSet kNoArt;
    Sounds sounds(options.art ? *options.art : kNoArt, log, options.mute);
    // The window holds the pictures now (the letter faces' painters among them) and the sound
    // device the samples: the set's pixels and samples are not needed again.
    options.art.reset();
    OutputFollower follower({options.fullscreen, options.mute});
    FollowingSink sink(client, follower);
    applyOutput(follower.next(client.outputSettings()), display.window(), sounds);
    Uint64 last = SDL_GetPerformanceCounter();
    long long frames = 0;
    while (display.window().pumpEvents(sink) && !client.quitRequested() &&
           !engine::StopSignals::requested() && (options.frames <= 0 || frames < options.frames)) {
      ++frames;
      const Uint64 frameStart = SDL_GetPerformanceCounter();
      const double delta = std::min(secondsSince(last), engine::Time::kMaxFrame);
      last = frameStart;
      client.setScreenSize(display.layout().gameSize());
      client.step(delta);
      if (client.quitRequested()) break;
      applyOutput(follower.next(client.outputSettings()), display.window(), sounds);
      const engine::DrawList list = client.drawList();
      sounds.play(list.sounds);
      sounds.playMusic(list.music);
      if (!display.window().minimized()) {
        display.paint(list);
        display.present();
      }
      // Where vsync holds the present, the frame is already long enough; elsewhere (no vsync,
      // a minimised window, a display that refreshes faster) sleep off the rest of 1/60 s.
      const double spent = secondsSince(frameStart);
      if (spent < kFrameTarget - 0.001)
        SDL_Delay(static_cast<Uint32>((kFrameTarget - spent) * 1000.0));
    }
    return 0;
  } catch (const std::exception& e) {
    log.write(std::string("Cannot play in a window: ") + e.what());
    return 1;
  }
}

int run(engine::World& world, Options options) {
  WorldClient client(world, {}, tableOf(options));
  return run(client, world.log(), std::move(options));
}

bool screenshot(engine::Client& client, engine::Log& log, int frames, const std::string& path,
                const Options& options) {
  try {
    keepOurSignalHandlers();
    const NoDisplayNeeded noDisplay;
    Display display(displayConfig(options, true), log);
    client.setScreenSize(display.layout().gameSize());
    for (int i = 0; i < frames; ++i) {
      if (engine::StopSignals::requested()) {
        log.write("The screenshot " + path + " was not taken: the program was asked to stop");
        return false;
      }
      client.step(engine::Time::kFixedFrame);
    }
    display.paint(client.drawList());
    const Image image = display.capture();
    std::string error = "nothing was read back";
    if (image.width > 0 && image.savePng(path, &error)) return true;
    log.write("Cannot write the screenshot " + path + ": " + error);
    return false;
  } catch (const std::exception& e) {
    log.write(std::string("Cannot take a screenshot: ") + e.what());
    return false;
  }
}

bool screenshot(engine::World& world, int frames, const std::string& path, const Options& options) {
  WorldClient client(world, {}, tableOf(options));
  return screenshot(client, world.log(), frames, path, options);
}

bool copyToClipboard(std::string_view text) {
  // SDL needs a null-terminated string, which a string_view does not promise, hence the copy.
  return SDL_SetClipboardText(std::string(text).c_str()) == 0;
}

}  // namespace frontend
