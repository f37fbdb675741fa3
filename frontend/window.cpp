#include "frontend/window.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace frontend {

namespace {

std::runtime_error sdlError(const std::string& what) {
  return std::runtime_error(what + ": " + SDL_GetError());
}

// A portrait window that would not fit the desktop (a 960-pixel-tall window on a 768-pixel
// laptop screen) is scaled down, keeping its shape, rather than cut off by the panel.
void fitToDisplay(int& width, int& height) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  const double limitH = usable.h * 0.92;
  const double limitW = usable.w * 0.92;
  const double scale = std::min({1.0, limitH / height, limitW / width});
  width = std::max(1, static_cast<int>(width * scale));
  height = std::max(1, static_cast<int>(height * scale));
}

// The game's key for a key of the keyboard (the phone's back key is Escape), or none.
std::optional<engine::Input::Key> gameKey(SDL_Keycode key) {
  using Key = engine::Input::Key;
  static constexpr std::pair<SDL_Keycode, Key> kKeys[] = {
      {SDLK_RETURN, Key::Enter},
      {SDLK_KP_ENTER, Key::Enter},
      {SDLK_ESCAPE, Key::Escape},
      {SDLK_AC_BACK, Key::Escape},
      {SDLK_F11, Key::F11},
      {SDLK_UP, Key::Up},
      {SDLK_DOWN, Key::Down},
      {SDLK_PAGEUP, Key::PageUp},
      {SDLK_PAGEDOWN, Key::PageDown},
      {SDLK_HOME, Key::Home},
      {SDLK_END, Key::End},
      {SDLK_MINUS, Key::Minus},
      {SDLK_KP_MINUS, Key::Minus},
      {SDLK_PLUS, Key::Plus},
      {SDLK_KP_PLUS, Key::Plus},
      {SDLK_EQUALS, Key::Plus},  // the plus key without shift on most layouts
      {SDLK_m, Key::M},
      {SDLK_l, Key::L},
      {SDLK_BACKSPACE, Key::Backspace},
      {SDLK_DELETE, Key::Delete},
  };
  for (const auto& [sdl, game] : kKeys)
    if (sdl == key) return game;
  return std::nullopt;
}

bool repeats(SDL_Keycode key) {
  return key == SDLK_UP || key == SDLK_DOWN || key == SDLK_PAGEUP || key == SDLK_PAGEDOWN ||
         key == SDLK_BACKSPACE;
}

}  // namespace

Window::Window(const Config& config, engine::Log& log) : log_(log) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw sdlError("cannot start SDL video");
  // Generated textures are drawn at many sizes: filter them rather than show blocky pixels.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // The first click on an unfocused window is a play, not only a focus change.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

  int width = std::max(config.width, 1);
  int height = std::max(config.height, 1);
  if (config.fitToDisplay) fitToDisplay(width, height);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width, height, flags);
  if (!window_) {
    const std::runtime_error error = sdlError("cannot open the window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw error;
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);

  if (!config.software) {
    Uint32 rflags = SDL_RENDERER_ACCELERATED;
    if (config.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, rflags);
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    const std::runtime_error error = sdlError("cannot create a renderer");
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw error;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // Typed characters as the keyboard's layout and input method make them (SDL_TEXTINPUT), for
  // the game's text fields; the keys above still arrive as keys.
  SDL_StartTextInput();
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    rendererName_ = info.name ? info.name : "";
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
  refreshLayout();
  // A hidden window (a screenshot's, a test's) is nothing the player has on screen to be told of.
  if (!config.hidden)
    log_.write("Window: " + std::to_string(layout_.drawableW) + "x" +
               std::to_string(layout_.drawableH) + " pixels, renderer " + rendererName_ +
               (vsync_ ? " with vsync" : ""));
}

Window::~Window() {
  SDL_StopTextInput();
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::refreshLayout() {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (SDL_GetRendererOutputSize(renderer_, &dw, &dh) != 0) {
    dw = ww;
    dh = wh;
  }
  layout_ = Layout::compute(ww, wh, dw, dh);
}

bool Window::pumpEvents(engine::InputSink& input) {
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            refreshLayout();
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            input.focusChanged(false);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            input.focusChanged(true);
            break;
          default:
            break;
        }
        break;
      // Touches also arrive as synthetic mouse events; the finger events below carry them.
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          pointer_.down(
              PointerMapper::mouse(),
              layout_.windowToGame(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
              layout_, input);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          pointer_.up(
              PointerMapper::mouse(),
              layout_.windowToGame(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
              layout_, input);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          pointer_.move(
              PointerMapper::mouse(),
              layout_.windowToGame(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
              layout_, input);
        break;
      case SDL_FINGERDOWN:
        pointer_.down(PointerMapper::finger(e.tfinger.touchId, e.tfinger.fingerId),
                      layout_.normalizedToGame(e.tfinger.x, e.tfinger.y), layout_, input);
        break;
      case SDL_FINGERMOTION:
        pointer_.move(PointerMapper::finger(e.tfinger.touchId, e.tfinger.fingerId),
                      layout_.normalizedToGame(e.tfinger.x, e.tfinger.y), layout_, input);
        break;
      case SDL_FINGERUP:
        pointer_.up(PointerMapper::finger(e.tfinger.touchId, e.tfinger.fingerId),
                    layout_.normalizedToGame(e.tfinger.x, e.tfinger.y), layout_, input);
        break;
      case SDL_MOUSEWHEEL: {
        // Positive away from the player whichever way the system flips the wheel.
        const float notches =
            e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
        if (notches != 0) input.scrolled(notches);
        break;
      }
      case SDL_KEYDOWN: {
        // A held arrow or page key repeats, as it does in any list; the others press once.
        if (e.key.repeat && !repeats(e.key.keysym.sym)) break;
        const std::optional<engine::Input::Key> key = gameKey(e.key.keysym.sym);
        if (!key) break;
        if (*key == engine::Input::Key::F11) {
          toggleFullscreen();
          input.fullScreenChanged(fullscreen());
        }
        input.keyPressed(*key);
        break;
      }
      case SDL_TEXTINPUT:
        input.typed(e.text.text);
        break;
      default:
        break;
    }
  }
  return open;
}

void Window::setSize(int width, int height) {
  SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
  // The renderer learns of the new size through the window event: let it through now.
  SDL_PumpEvents();
  refreshLayout();
}

void Window::toggleFullscreen() {
  setFullscreen(!fullscreen());
}

void Window::setFullscreen(bool on) {
  if (on == fullscreen()) return;
  const Uint32 mode = on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  if (SDL_SetWindowFullscreen(window_, mode) != 0)
    log_.write(std::string("Window: cannot change full screen: ") + SDL_GetError());
  refreshLayout();
}

bool Window::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool Window::minimized() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

Image Window::capture() const {
  Image image;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(),
                           w * 4) != 0) {
    log_.write(std::string("Window: cannot read the pixels back: ") + SDL_GetError());
    return Image{};
  }
  return image;
}

void Window::present() {
  SDL_RenderPresent(renderer_);
}

}  // namespace frontend
