#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/render/draw_list.h"
#include "frontend/display.h"
#include "frontend/image.h"
#include "tests/game/art/test_font.h"

namespace frontend_testing {

// SDL reads its drivers from the environment when a subsystem starts: force the dummy ones
// (software renderer, silent audio) whatever the shell had.
inline void useDummyDrivers() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

inline engine::DrawItem quad(float x, float y, float w, float h, engine::Color color,
                             std::string texture = {}) {
  return engine::boxQuad(x, y, w, h, color, std::move(texture));
}

inline engine::DrawItem rect(float x, float y, float w, float h, engine::Color color) {
  return engine::rectItem(x, y, w, h, color);
}

inline engine::DrawItem text(std::string value, float x, float y, float w, float h, float fontSize,
                             int align = 0, engine::Color color = {1, 1, 1, 1}) {
  return engine::textItem(std::move(value), x, y, w, h, fontSize, align, color);
}

// The list framed as the program frames it: with the game's art's borders.
inline void frame(engine::DrawList& list) {
  engine::applyFrames(list, art_testing::gameArt().textureTable());
}

using Pixel = frontend::Image::Pixel;

inline bool near(Pixel p, int r, int g, int b, int tolerance = 40) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

// A hidden software-rendered display of the given window size, and a list in its space.
struct DisplayTest : ::testing::Test {
  static constexpr engine::Color kBackground{0.1f, 0.2f, 0.4f, 1};  // about (26, 51, 102)

  engine::Log log;

  DisplayTest() {
    useDummyDrivers();
    log.setEcho(false);
  }

  // With the game's art unless told otherwise.
  frontend::Display open(int width = 540, int height = 960,
                         const engine::ArtSet* art = &art_testing::gameArt()) {
    frontend::Display::Config config;
    config.art = art;
    config.window.width = width;
    config.window.height = height;
    config.window.hidden = true;
    config.window.software = true;
    return frontend::Display(config, log);
  }

  static engine::DrawList list(engine::Vec2 size = {540, 960}) {
    engine::DrawList l;
    l.clear = kBackground;
    l.screenSize = size;
    return l;
  }

  static bool isBackground(Pixel p) { return near(p, 26, 51, 102, 6); }

  // Pixels of the picture inside [x0, x1) x [y0, y1) (rows from the top) that are not the
  // background.
  static int countNotBackground(const frontend::Image& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x)
        if (!isBackground(image.at(x, y))) ++n;
    return n;
  }
};

}  // namespace frontend_testing
