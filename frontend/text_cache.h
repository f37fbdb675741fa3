#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/text_layout.h"
#include "frontend/fonts.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace frontend {

// Laid-out and rendered texts, kept while they are drawn. A text is laid out once per box (by
// engine::layOutText, measured with the font) and each of its lines is rendered once in white
// and tinted at draw time, so a label that fades or changes colour keeps its textures, and a
// line two texts share (a one-line score in two boxes) is one texture. What has not been drawn
// for a while (a word label that has grown, a score that has changed) is let go.
class TextCache {
 public:
  struct Line {
    std::string text;
    SDL_Texture* texture = nullptr;  // null for an empty line or one that cannot be rendered
    int w = 0, h = 0;
  };
  struct Block {
    std::vector<const Line*> lines;  // top first
    int lineHeight = 0;              // the font's line skip, in pixels
    int pixelSize = 0;               // the size drawn: smaller than asked for a shrunk text
  };

  static constexpr long kKeepFrames = 120;

  TextCache(SDL_Renderer* renderer, Fonts& fonts);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The text at `pixelSize` laid out in a box of `box.width` x `box.height` pixels with the
  // box's wrapping and overflow (its line height is the font's); with the box's shrink, at the
  // size engine::shrunkSize finds for it. Null for an empty text or without a font.
  const Block* get(const std::string& text, int pixelSize, const engine::TextBox& box);

  // Ends a frame: lets go of what has not been drawn for kKeepFrames frames.
  void endFrame();
  // Lines rendered and kept; blocks laid out and kept.
  std::size_t size() const { return lines_.size(); }
  std::size_t blocks() const { return blocks_.size(); }

 private:
  // text, size, box width, box height, wrap, overflow, shrink
  using BlockKey = std::tuple<std::string, int, int, int, bool, int, bool>;
  using LineKey = std::pair<std::string, int>;
  struct KeptBlock {
    Block block;
    std::vector<LineKey> lineKeys;
    long lastUsed = 0;
  };
  struct KeptLine {
    Line line;
    long lastUsed = 0;
  };

  const Line* line(const std::string& text, int pixelSize);

  SDL_Renderer* renderer_;
  Fonts& fonts_;
  std::map<BlockKey, KeptBlock> blocks_;
  std::map<LineKey, KeptLine> lines_;
  long frame_ = 0;
};

}  // namespace frontend
