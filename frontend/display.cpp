/*
 * Builds the display's parts in member order, because the textures, the texts and the painter each
 * take the renderer of the window opened first.
 */
#include "frontend/display.h"

namespace frontend {

namespace {

const engine::ArtSet& artOf(const Display::Config& config) {
  // Static, so the returned reference outlives the call.
  static const engine::ArtSet kNone;
  return config.art ? *config.art : kNone;
}

}  // namespace

Display::Display(const Config& config, engine::Log& log)
    : window_(config.window, log),
      fonts_(log, config.fontPath, config.assets),
      textures_(window_.renderer(), artOf(config), log),
      texts_(window_.renderer(), fonts_),
      painter_(window_.renderer(), textures_, texts_, log) {}

}  // namespace frontend
