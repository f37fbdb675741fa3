#include "frontend/display.h"

namespace frontend {

Display::Display(const Config& config, engine::Log& log)
    : window_(config.window, log),
      fonts_(log, config.fontPath, config.assets),
      textures_(window_.renderer(), fonts_, log),
      texts_(window_.renderer(), fonts_),
      painter_(window_.renderer(), textures_, texts_, log) {}

}  // namespace frontend
