#include "frontend/painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace frontend {

namespace {

Uint8 channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color toSdl(engine::Color c) {
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Where a point (u, v) of the unit square lands inside the quad's corners (bottom-left,
// bottom-right, top-right, top-left), so a disc follows a quad that perspective has skewed.
engine::Vec2 bilinear(const engine::Vec2 (&c)[4], float u, float v) {
  return c[0] * ((1 - u) * (1 - v)) + c[1] * (u * (1 - v)) + c[2] * (u * v) + c[3] * ((1 - u) * v);
}

float distance(engine::Vec2 a, engine::Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Whether a quad's four vertices make an upright rectangle on screen with the texture's
// bottom edge running up or down it.
bool quarterTurned(const SDL_Vertex* v) {
  return v[0].position.x == v[1].position.x && v[1].position.y == v[2].position.y &&
         v[2].position.x == v[3].position.x && v[3].position.y == v[0].position.y &&
         v[0].position.y != v[1].position.y;
}

// Whether the quad's corners (bottom-left, bottom-right, top-right, top-left) make an upright
// rectangle the right way round, as UI images are.
bool uprightRect(const engine::Vec2 (&c)[4]) {
  return c[0].x == c[3].x && c[1].x == c[2].x && c[0].y == c[1].y && c[2].y == c[3].y &&
         c[1].x > c[0].x && c[3].y > c[0].y;
}

}  // namespace

// A quad's corners that make a rectangle on screen turned by any angle (a tile spinning on its
// way up), as a rectangle copy takes it: the box it fills unturned about its middle, the turn
// of its bottom edge (degrees, clockwise on screen) and whether it is mirrored.
struct Painter::Turned {
  SDL_FRect box;
  double degrees;
  bool mirrored;
};

// The rectangle the corners make, when opposite corners share a midpoint and the sides meet
// square, within a hundredth of a pixel for each pixel of side; nothing for another shape.
std::optional<Painter::Turned> Painter::turnedRect(const engine::Vec2 (&p)[4]) {
  const engine::Vec2 across{p[1].x - p[0].x, p[1].y - p[0].y};
  const engine::Vec2 up{p[3].x - p[0].x, p[3].y - p[0].y};
  const float w = std::hypot(across.x, across.y), h = std::hypot(up.x, up.y);
  if (!(w >= 1) || !(h >= 1)) return std::nullopt;
  const float tolerance = 0.01f * std::max(w, h);
  if (std::abs(p[0].x + p[2].x - p[1].x - p[3].x) > tolerance ||
      std::abs(p[0].y + p[2].y - p[1].y - p[3].y) > tolerance ||
      std::abs(across.x * up.x + across.y * up.y) > tolerance * std::max(w, h))
    return std::nullopt;
  const float midX = (p[0].x + p[2].x) / 2, midY = (p[0].y + p[2].y) / 2;
  // The texture's top edge lies a quarter turn back from its bottom edge, unless mirrored.
  return Turned{{midX - w / 2, midY - h / 2, w, h},
                std::atan2(across.y, across.x) * 180.0 / std::numbers::pi,
                across.x * up.y - across.y * up.x > 0};
}

// Quads waiting to go to the renderer: all share one texture (or none).
struct Painter::Batch {
  SDL_Texture* texture = nullptr;
  bool solid = false;  // an opaque texture at full opacity: copied without blending
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
};

Painter::Painter(SDL_Renderer* renderer, Textures& textures, TextCache& texts, engine::Log& log)
    : renderer_(renderer),
      textures_(textures),
      texts_(texts),
      log_(log),
      batch_(std::make_unique<Batch>()) {}

Painter::~Painter() = default;

int Painter::discSegments(float radiusPixels) {
  if (!(radiusPixels > 0)) return 16;
  return std::clamp(static_cast<int>(std::ceil(radiusPixels * 1.5f)), 16, 96);
}

engine::Vec2 Painter::toPixels(engine::Vec2 p) const {
  return {offsetX_ + p.x * scaleX_, offsetY_ - p.y * scaleY_};
}

SDL_Texture* Painter::textureFor(const std::string& name, float pixels) {
  if (name.empty()) return nullptr;
  if (SDL_Texture* t = textures_.find(name, pixels)) return t;
  if (unknown_.insert(name).second)
    log_.write("Painter: no texture named \"" + name + "\"; it is drawn as a plain quad");
  return nullptr;
}

void Painter::mapSpace(const engine::DrawList& list, const Layout& layout) {
  area_ = layout.game;
  const engine::Vec2 space{list.screenSize.x > 0 ? list.screenSize.x : layout.gameSize().x,
                           list.screenSize.y > 0 ? list.screenSize.y : layout.gameSize().y};
  scaleX_ = static_cast<float>(area_.w) / space.x;
  scaleY_ = static_cast<float>(area_.h) / space.y;
  offsetX_ = static_cast<float>(area_.x);
  offsetY_ = static_cast<float>(area_.y + area_.h);
}

void Painter::paint(const engine::DrawList& list, const Layout& layout) {
  mapSpace(list, layout);

  SDL_RenderSetClipRect(renderer_, nullptr);
  // The bars around the game area are black; a game area as large as the window (the usual
  // case) leaves none, and its clear colour alone fills the window.
  int outputW = 0, outputH = 0;
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  if (area_.x > 0 || area_.y > 0 || area_.x + area_.w < outputW || area_.y + area_.h < outputH) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect area{area_.x, area_.y, area_.w, area_.h};
  const SDL_Color clear = toSdl(list.clear);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderFillRect(renderer_, &area);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RenderSetClipRect(renderer_, &area);

  for (const engine::DrawItem& item : list.items) {
    switch (item.kind) {
      case engine::DrawItem::Kind::Quad:
        addQuad(item);
        break;
      case engine::DrawItem::Kind::Rect:
        flush();
        drawRect(item);
        break;
      case engine::DrawItem::Kind::Text:
        flush();
        drawText(item);
        break;
    }
  }
  flush();
  SDL_RenderSetClipRect(renderer_, nullptr);
  texts_.endFrame();
}

void Painter::addQuad(const engine::DrawItem& item) {
  // A framed texture is drawn from its full-size picture, since its corners keep their scale
  // however large the box; any other from the picture that suits its size on screen.
  const bool framed = item.frame.any() && !item.disc && uprightRect(item.corners);
  const engine::Vec2 p0 = toPixels(item.corners[0]), p1 = toPixels(item.corners[1]),
                     p3 = toPixels(item.corners[3]);
  // A part of a texture is drawn from the picture that suits the whole texture at that scale.
  const float part =
      std::max(std::min(item.uvMax.x - item.uvMin.x, item.uvMax.y - item.uvMin.y), 1.0f / 64);
  const float across = std::max(distance(p0, p1), distance(p0, p3));
  SDL_Texture* texture = textureFor(item.texture, framed ? 0 : across / part);
  const SDL_Color color = toSdl(item.color);
  const bool solid = texture && color.a == 255 && textures_.opaque(texture);
  if (texture != batch_->texture || solid != batch_->solid) {
    flush();
    batch_->texture = texture;
    batch_->solid = solid;
  }
  if (color.a == 0) return;
  auto& vs = batch_->vertices;
  auto& is = batch_->indices;
  const int base = static_cast<int>(vs.size());
  auto vertex = [&](float u, float v) {
    const engine::Vec2 p = toPixels(bilinear(item.corners, u, v));
    // Texture rows run from the top: the quad's top edge (v = 1) is row 0.
    const float tu = item.uvMin.x + u * (item.uvMax.x - item.uvMin.x);
    const float tv = item.uvMin.y + v * (item.uvMax.y - item.uvMin.y);
    vs.push_back(SDL_Vertex{{p.x, p.y}, color, {tu, 1 - tv}});
  };
  if (!item.disc) {
    if (framed && texture) {
      addFramed(item);
      return;
    }
    if (texture && !uprightRect(item.corners)) {
      const engine::Vec2 corners[4] = {p0, p1, toPixels(item.corners[2]), p3};
      if (const std::optional<Turned> turned = turnedRect(corners)) {
        copyTurned(item, texture, *turned, solid);
        return;
      }
    }
    vertex(0, 0);
    vertex(1, 0);
    vertex(1, 1);
    vertex(0, 1);
    if (uprightRect(item.corners)) {
      // Split on the diagonal from the top-left corner to the bottom-right one: SDL's software
      // renderer then takes the pair for a rectangle copy, several times faster than drawing
      // two triangles (a sky as large as the screen: about 1 ms against 5).
      for (int i : {0, 1, 3, 1, 2, 3}) is.push_back(base + i);
      return;
    }
    if (!quarterTurned(vs.data() + base)) {
      for (int i : {0, 1, 2, 0, 2, 3}) is.push_back(base + i);
      return;
    }
    // SDL's software renderer takes two triangles that make an upright rectangle in one colour
    // for a rectangle copy, which can flip a texture but not turn it: a texture turned a
    // quarter would come out mirrored. Four triangles around the centre are left alone.
    vertex(0.5f, 0.5f);
    for (int i : {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0}) is.push_back(base + i);
    return;
  }
  // A fan around the centre, its rim the ellipse inscribed in the corners.
  const int n = discSegments(across / 2);
  vertex(0.5f, 0.5f);
  for (int k = 0; k < n; ++k) {
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(n);
    vertex(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
  }
  for (int k = 0; k < n; ++k) {
    is.push_back(base);
    is.push_back(base + 1 + k);
    is.push_back(base + 1 + (k + 1) % n);
  }
}

void Painter::copyTurned(const engine::DrawItem& item, SDL_Texture* texture, const Turned& turned,
                         bool solid) {
  flush();
  int tw = 0, th = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
  // Texture rows run from the top: the quad's top edge (v = uvMax.y) is the source's first row.
  const SDL_Rect source{
      static_cast<int>(std::lround(item.uvMin.x * static_cast<float>(tw))),
      static_cast<int>(std::lround((1 - item.uvMax.y) * static_cast<float>(th))),
      static_cast<int>(std::lround((item.uvMax.x - item.uvMin.x) * static_cast<float>(tw))),
      static_cast<int>(std::lround((item.uvMax.y - item.uvMin.y) * static_cast<float>(th)))};
  if (source.w <= 0 || source.h <= 0) return;
  const SDL_Color color = toSdl(item.color);
  SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(texture, color.a);
  SDL_SetTextureBlendMode(texture, solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderCopyExF(renderer_, texture, &source, &turned.box, turned.degrees, nullptr,
                    turned.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
}

void Painter::addFramed(const engine::DrawItem& item) {
  // Whole pixels: the software renderer copies each piece as a rectangle, and pieces that
  // start between pixels come out with ragged corners.
  const engine::Vec2 from = toPixels(item.corners[3]), to = toPixels(item.corners[1]);
  const engine::Vec2 topLeft{std::round(from.x), std::round(from.y)};
  const engine::Vec2 bottomRight{std::round(to.x), std::round(to.y)};
  const float w = bottomRight.x - topLeft.x, h = bottomRight.y - topLeft.y;
  if (!(w > 0) || !(h > 0)) return;
  const engine::Insets& f = item.frame;
  auto inset = [](float listUnits, float scale, float half) {
    return std::floor(std::clamp(listUnits * scale, 0.0f, half));
  };
  const float left = inset(f.left, scaleX_, w / 2), right = inset(f.right, scaleX_, w / 2);
  const float top = inset(f.top, scaleY_, h / 2), bottom = inset(f.bottom, scaleY_, h / 2);
  const engine::Insets& uv = item.frameUv;
  const float xs[4] = {topLeft.x, topLeft.x + left, bottomRight.x - right, bottomRight.x};
  const float ys[4] = {topLeft.y, topLeft.y + top, bottomRight.y - bottom, bottomRight.y};
  const float us[4] = {0, uv.left, 1 - uv.right, 1};
  const float vs[4] = {0, uv.top, 1 - uv.bottom, 1};  // texture rows from the top
  const SDL_Color color = toSdl(item.color);
  auto& verts = batch_->vertices;
  auto& is = batch_->indices;
  const int base = static_cast<int>(verts.size());
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      verts.push_back(SDL_Vertex{{xs[col], ys[row]}, color, {us[col], vs[row]}});
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // Two triangles on the top-left to bottom-right diagonal, the second holding both
      // ends: the software renderer then copies the piece as one rectangle.
      const int tl = base + row * 4 + col;
      for (int i : {tl, tl + 1, tl + 5, tl, tl + 5, tl + 4}) is.push_back(i);
    }
}

void Painter::flush() {
  Batch& b = *batch_;
  if (!b.indices.empty() && b.texture)
    SDL_SetTextureBlendMode(b.texture, b.solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (!b.indices.empty())
    SDL_RenderGeometry(renderer_, b.texture, b.vertices.data(), static_cast<int>(b.vertices.size()),
                       b.indices.data(), static_cast<int>(b.indices.size()));
  b.vertices.clear();
  b.indices.clear();
}

void Painter::drawRect(const engine::DrawItem& item) {
  if (!(item.w > 0) || !(item.h > 0)) return;
  const SDL_Color c = toSdl(item.color);
  if (c.a == 0) return;
  const engine::Vec2 topLeft = toPixels({item.x, item.y + item.h});
  const SDL_FRect rect{topLeft.x, topLeft.y, item.w * scaleX_, item.h * scaleY_};
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRectF(renderer_, &rect);
}

const TextCache::Block* Painter::layOut(const engine::DrawItem& item) {
  if (item.text.empty() || !(item.fontSize > 0)) return nullptr;
  const int size = std::max(static_cast<int>(std::lround(item.fontSize * scaleY_)), 1);
  engine::TextBox box;
  box.width = item.w * scaleX_;
  box.height = item.h * scaleY_;
  box.wrap = item.wrap;
  box.overflow = item.overflow;
  box.shrink = item.shrink;
  return texts_.get(item.text, size, box);
}

std::vector<std::string> Painter::linesOf(const engine::DrawItem& item,
                                          const engine::DrawList& list, const Layout& layout) {
  mapSpace(list, layout);
  std::vector<std::string> out;
  if (const TextCache::Block* block = layOut(item))
    for (const TextCache::Line* line : block->lines) out.push_back(line->text);
  return out;
}

void Painter::drawText(const engine::DrawItem& item) {
  const SDL_Color c = toSdl(item.color);
  if (c.a == 0) return;
  const TextCache::Block* block = layOut(item);
  if (!block || block->lines.empty()) return;
  const engine::Vec2 topLeft = toPixels({item.x, item.y + item.h});
  const float bw = item.w * scaleX_, bh = item.h * scaleY_;
  // Nothing of the text outside its box (nor outside the game area).
  const SDL_Rect area{area_.x, area_.y, area_.w, area_.h};
  const auto x0 = static_cast<int>(std::lround(topLeft.x)),
             y0 = static_cast<int>(std::lround(topLeft.y));
  const SDL_Rect box{x0, y0, static_cast<int>(std::lround(topLeft.x + bw)) - x0,
                     static_cast<int>(std::lround(topLeft.y + bh)) - y0};
  SDL_Rect clip;
  if (!SDL_IntersectRect(&box, &area, &clip)) return;
  SDL_RenderSetClipRect(renderer_, &clip);
  const float lineHeight = static_cast<float>(block->lineHeight);
  float y = topLeft.y + engine::firstLineOffset(block->lines.size(), lineHeight, bh);
  for (const TextCache::Line* line : block->lines) {
    if (line->texture) {
      const float tw = static_cast<float>(line->w), th = static_cast<float>(line->h);
      const float x = item.align < 0   ? topLeft.x
                      : item.align > 0 ? topLeft.x + bw - tw
                                       : topLeft.x + (bw - tw) / 2;
      const SDL_FRect dest{std::round(x), std::round(y), tw, th};
      SDL_SetTextureColorMod(line->texture, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(line->texture, c.a);
      SDL_RenderCopyF(renderer_, line->texture, nullptr, &dest);
    }
    y += lineHeight;
  }
  SDL_RenderSetClipRect(renderer_, &area);
}

}  // namespace frontend
