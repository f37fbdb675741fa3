#include "frontend/fonts.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <system_error>

#include "engine/platform/font_files.h"

namespace frontend {

Fonts::Fonts(engine::Log& log, const std::string& preferred, const std::filesystem::path& assets)
    : log_(log) {
  if (TTF_Init() != 0) {
    log_.write(std::string("Fonts: cannot start the font renderer, texts will not show: ") +
               TTF_GetError());
    return;
  }
  ttfStarted_ = true;
  for (const std::string& candidate : engine::fontCandidates(preferred, assets)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    // A file that is there but not a font is passed over, as if it were missing.
    if (TTF_Font* probe = TTF_OpenFont(candidate.c_str(), 32)) {
      path_ = candidate;
      open_[32] = probe;
      return;
    }
    log_.write("Fonts: " + candidate + " is not a font: " + TTF_GetError());
  }
  log_.write("Fonts: no font found (install fonts-dejavu-core); texts will not show");
}

Fonts::~Fonts() {
  for (auto& [size, font] : open_)
    if (font) TTF_CloseFont(font);
  if (ttfStarted_) TTF_Quit();
}

TTF_Font* Fonts::at(int pixelSize) {
  if (path_.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, kMaxSize);
  if (auto it = open_.find(pixelSize); it != open_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(path_.c_str(), pixelSize);
  // A size that fails is remembered as failed, so the log gets one line, not one a frame.
  if (!font)
    log_.write("Fonts: cannot open " + path_ + " at " + std::to_string(pixelSize) +
               " pixels: " + TTF_GetError());
  open_[pixelSize] = font;
  return font;
}

}  // namespace frontend
