#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/draw_list.h"
#include "frontend/layout.h"
#include "frontend/text_cache.h"
#include "frontend/textures.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace frontend {

// Paints a draw list into the renderer's back buffer. The list's space (screenSize, origin
// bottom-left) is stretched onto the layout's game area (origin top-left), the bars around it
// are painted black, and nothing spills out of the area. Items are painted in list order with
// alpha blending; consecutive quads with one texture go to the renderer as one batch. A quad
// with a frame (DrawItem::frame, a button) is drawn in nine pieces, its corners unstretched.
// A text is laid out in its box by engine::layOutText with the font's measure, and clipped to
// the box: nothing of it shows outside.
class Painter {
 public:
  Painter(SDL_Renderer* renderer, Textures& textures, TextCache& texts, engine::Log& log);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void paint(const engine::DrawList& list, const Layout& layout);

  // The lines a text item of `list` shows when painted on `layout`, top first.
  std::vector<std::string> linesOf(const engine::DrawItem& item, const engine::DrawList& list,
                                   const Layout& layout);

  // Triangles per disc, by its size on screen: enough that the outline looks round.
  static int discSegments(float radiusPixels);

 private:
  struct Batch;

  void addQuad(const engine::DrawItem& item);
  struct Turned;
  static std::optional<Turned> turnedRect(const engine::Vec2 (&pixels)[4]);
  // A textured rectangle turned on screen: one turned copy.
  void copyTurned(const engine::DrawItem& item, SDL_Texture* texture, const Turned& turned,
                  bool solid);
  // A textured upright rectangle with a frame: nine pieces.
  void addFramed(const engine::DrawItem& item);
  // Sets the mapping from list space onto the layout's game area.
  void mapSpace(const engine::DrawList& list, const Layout& layout);
  // The item's text laid out at the size it is drawn.
  const TextCache::Block* layOut(const engine::DrawItem& item);
  engine::Vec2 toPixels(engine::Vec2 listPoint) const;
  void flush();
  void drawRect(const engine::DrawItem& item);
  void drawText(const engine::DrawItem& item);
  // The named texture at the size that suits `pixels` across on screen (0: full size).
  SDL_Texture* textureFor(const std::string& name, float pixels);

  SDL_Renderer* renderer_;
  Textures& textures_;
  TextCache& texts_;
  engine::Log& log_;
  std::set<std::string, std::less<>> unknown_;

  // The frame's mapping from list space to drawable pixels.
  float offsetX_ = 0, offsetY_ = 0, scaleX_ = 1, scaleY_ = 1;
  Layout::Area area_;

  std::unique_ptr<Batch> batch_;
};

}  // namespace frontend
