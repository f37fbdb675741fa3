#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "engine/core/log.h"

struct _TTF_Font;

namespace frontend {

// The one typeface of the game (a bold sans), opened at each pixel size that is asked for.
// The file is the first of engine::fontCandidates that opens as a font: the path given (the
// program's choice, from its command line or its environment), any .ttf in the assets' fonts/
// folder, then the usual system places (Debian's fonts-dejavu-core first), the same file the
// tiles' capitals are drawn from. Without a font the game still runs: texts are simply not
// drawn, and the log says so once.
class Fonts {
 public:
  explicit Fonts(engine::Log& log, const std::string& preferred = {},
                 const std::filesystem::path& assets = {});
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  bool available() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // The font at that size in pixels (clamped to 1..kMaxSize); null without a font file.
  _TTF_Font* at(int pixelSize);

  static constexpr int kMaxSize = 512;

 private:
  engine::Log& log_;
  std::string path_;
  bool ttfStarted_ = false;
  std::map<int, _TTF_Font*> open_;
};

}  // namespace frontend
