#pragma once

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/client.h"
#include "frontend/image.h"
#include "frontend/layout.h"
#include "frontend/pointer.h"

struct SDL_Window;
struct SDL_Renderer;

namespace frontend {

// The desktop window and its renderer. The window is portrait and resizable; the game is
// drawn into the letterboxed 9:16 area of the drawable (see Layout), at the drawable's own
// pixel size on a high-DPI screen.
class Window {
 public:
  struct Config {
    int width = 540;
    int height = 960;
    std::string title;
    bool hidden = false;        // screenshots and tests: nothing appears on the desktop
    bool fullscreen = false;    // start in desktop full screen
    bool vsync = true;          // ask the accelerated renderer to wait for the display
    bool software = false;      // skip the accelerated renderer
    bool fitToDisplay = false;  // shrink the window, keeping its shape, to fit the desktop
  };

  // Opens the window; throws std::runtime_error with SDL's reason when there is no video
  // (or no renderer at all). An accelerated renderer is tried first, then the software one,
  // which is all that SDL's dummy video driver offers.
  Window(const Config& config, engine::Log& log);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles every event since the last call: the left mouse button and fingers become the
  // pointer, Enter, Escape (and the back key), F11, the arrows Up and Down, Page Up, Page
  // Down, Home, End, minus, plus, M, L and Backspace go to the keys (the arrows, page keys and
  // Backspace again while held), and the characters typed to InputSink::typed; F11 also toggles
  // full screen and says so (InputSink::fullScreenChanged); the mouse
  // wheel scrolls; losing the focus or being minimised, and getting the focus back or being
  // restored, go to InputSink::focusChanged. False once the player has closed the window.
  bool pumpEvents(engine::InputSink& input);

  // The layout as of the last pumpEvents (or the opening, or a resize).
  const Layout& layout() const { return layout_; }
  void refreshLayout();

  void setSize(int width, int height);
  void toggleFullscreen();
  void setFullscreen(bool on);
  bool fullscreen() const;
  bool minimized() const;
  // Whether the renderer says it waits for the display on present. SDL's dummy and offscreen
  // drivers say so without waiting, so the frame loop never relies on it alone.
  bool vsync() const { return vsync_; }
  const std::string& rendererName() const { return rendererName_; }

  // The whole drawable as painted so far: call after painting and before present(), since
  // the back buffer's contents are undefined once presented.
  Image capture() const;
  void present();

  SDL_Renderer* renderer() const { return renderer_; }

 private:
  engine::Log& log_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  std::string rendererName_;
  Layout layout_;
  PointerMapper pointer_;
};

}  // namespace frontend
