#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <tuple>

#include "frontend/fonts.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace frontend {

// Rendered texts, kept while they are drawn. A text is rendered once in white and tinted at
// draw time, so a label that fades or changes colour keeps its one texture; a text that has
// not been drawn for a while (a word label that has grown, a score that has changed) is let go.
class TextCache {
 public:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    long lastUsed = 0;
  };

  static constexpr long kKeepFrames = 120;

  TextCache(SDL_Renderer* renderer, Fonts& fonts);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The text at `pixelSize`: on one line when it fits `maxWidth` (or maxWidth <= 0), else
  // wrapped at maxWidth with its lines aligned by `align` (-1 left, 0 centre, 1 right); line
  // breaks in the text always break. Null for an empty text or without a font.
  const Entry* get(const std::string& text, int pixelSize, int maxWidth, int align);

  // Ends a frame: lets go of what has not been drawn for kKeepFrames frames.
  void endFrame();
  std::size_t size() const { return entries_.size(); }

 private:
  using Key = std::tuple<std::string, int, int, int>;  // text, size, wrap width, line align

  SDL_Renderer* renderer_;
  Fonts& fonts_;
  std::map<Key, Entry> entries_;
  long frame_ = 0;
};

}  // namespace frontend
