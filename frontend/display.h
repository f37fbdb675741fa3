#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/draw_list.h"
#include "frontend/fonts.h"
#include "frontend/image.h"
#include "frontend/painter.h"
#include "frontend/text_cache.h"
#include "frontend/textures.h"
#include "frontend/window.h"

namespace frontend {

// Everything it takes to show a draw list: the window, the font, the named textures (the art
// set's images), the text cache and the painter, made and torn down in the right order.
class Display {
 public:
  struct Config {
    Window::Config window;
    std::string fontPath;          // a font to prefer over the usual search (see Fonts)
    std::filesystem::path assets;  // the assets folder, for a font shipped in assets/fonts
    // The pictures to upload, read during construction only; none: every quad is plain.
    const engine::ArtSet* art = nullptr;
  };

  // Throws std::runtime_error when the window cannot be opened.
  Display(const Config& config, engine::Log& log);

  Window& window() { return window_; }
  const Layout& layout() const { return window_.layout(); }
  Fonts& fonts() { return fonts_; }
  const Textures& textures() const { return textures_; }
  const TextCache& texts() const { return texts_; }

  // Paints the list into the back buffer; capture() may then read it, present() shows it.
  void paint(const engine::DrawList& list) { painter_.paint(list, window_.layout()); }
  // The lines a text item of that list shows (see Painter::linesOf).
  std::vector<std::string> linesOf(const engine::DrawItem& item, const engine::DrawList& list) {
    return painter_.linesOf(item, list, window_.layout());
  }
  Image capture() const { return window_.capture(); }
  void present() { window_.present(); }

 private:
  Window window_;
  Fonts fonts_;
  Textures textures_;
  TextCache texts_;
  Painter painter_;
};

}  // namespace frontend
