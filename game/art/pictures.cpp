#include "game/art/pictures.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Each picture's size in pixels, for its painter and for Pictures::sketch.
constexpr int kLetterSize = 128;  // the letter faces of every size, the blank face, the ghosts
constexpr int kHalfW = 64, kHalfH = 128;
constexpr int kCoinSize = 128, kBoxSize = 128, kMarkSize = 128, kBladeSize = 64;
constexpr int kLidW = 128, kLidH = 32;
constexpr int kSkySize = 256, kGlowSize = 128;
constexpr int kSlashW = 256, kSlashH = 32;

struct Rgba {
  float r, g, b, a;
};

constexpr Rgba rgb(int hex, float alpha = 1) {
  return {static_cast<float>((hex >> 16) & 0xff) / 255.0f,
          static_cast<float>((hex >> 8) & 0xff) / 255.0f, static_cast<float>(hex & 0xff) / 255.0f,
          alpha};
}

Rgba mix(Rgba a, Rgba b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// Signed distances (negative inside), in pixels.
float roundedBox(float px, float py, float cx, float cy, float halfW, float halfH, float r) {
  const float qx = std::abs(px - cx) - (halfW - r);
  const float qy = std::abs(py - cy) - (halfH - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float circle(float px, float py, float cx, float cy, float r) {
  return std::hypot(px - cx, py - cy) - r;
}

// Pixel coverage of a shape from its distance: a one-pixel soft edge keeps the outline smooth
// at any size the texture is drawn; `soft` widens it for shadows and glows.
float coverage(float distance, float soft = 1) {
  return std::clamp(0.5f - distance / soft, 0.0f, 1.0f);
}

// Premultiplied RGBA floats while drawing.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h)) {}

  int width() const { return w_; }
  int height() const { return h_; }

  // Paints over every pixel: `shade(x, y)` gives the pixel-centre colour and coverage.
  template <class Shade>
  void paint(Shade shade) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        auto [c, cover] = shade(fx, fy);
        over(x, y, c, cover);
      }
  }

  void over(int x, int y, Rgba c, float cover) {
    const float a = c.a * std::clamp(cover, 0.0f, 1.0f);
    if (a <= 0) return;
    Rgba& d = px_[static_cast<std::size_t>(y * w_ + x)];
    d.r = c.r * a + d.r * (1 - a);
    d.g = c.g * a + d.g * (1 - a);
    d.b = c.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
  }

  // Straight (not premultiplied) 8-bit RGBA, which is what a texture with alpha blending
  // expects.
  engine::ArtImage image(std::string name) const {
    engine::ArtImage out;
    out.name = std::move(name);
    out.width = w_;
    out.height = h_;
    out.rgba.assign(px_.size() * 4, 0);
    auto byte = [](float v) {
      return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (std::size_t i = 0; i < px_.size(); ++i) {
      const Rgba& p = px_[i];
      if (p.a <= 0) continue;
      std::uint8_t* d = &out.rgba[i * 4];
      d[0] = byte(p.r / p.a);
      d[1] = byte(p.g / p.a);
      d[2] = byte(p.b / p.a);
      d[3] = byte(p.a);
    }
    return out;
  }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

struct Shaded {
  Rgba color;
  float cover;
};

// The capital, in `ink`, centred on its own ink box (not on the font's line box, which
// would sit letters with descenders or tall accents off centre) around (cx, cy).
void drawGlyph(Canvas& canvas, const Glyphs& glyphs, char32_t letter, float emPixels, float cx,
               float cy, Rgba ink) {
  const Glyphs::Bitmap glyph = glyphs.render(letter, emPixels);
  if (glyph.width <= 0) return;
  const int offX = static_cast<int>(std::lround(cx - static_cast<float>(glyph.width) / 2));
  const int offY = static_cast<int>(std::lround(cy - static_cast<float>(glyph.height) / 2));
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x) {
      const int tx = x + offX, ty = y + offY;
      if (tx < 0 || ty < 0 || tx >= canvas.width() || ty >= canvas.height()) continue;
      canvas.over(tx, ty, ink, static_cast<float>(glyph.at(x, y)) / 255.0f);
    }
}

// A segment's distance, for strokes with round ends.
float segment(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The letters' sizes in pixels of the em: normal, large, larger (the settings' letter size).
constexpr float kLetterEm[] = {90, 104, 118};
// The most a capital may cover of the 104-pixel face: a wide W or M, or a J or Q that reaches
// below the line, is drawn smaller at the larger sizes rather than run over the rim.
constexpr float kLetterMaxExtent = 86;

// A letter tile's face; `letter` 0 leaves it blank. `size` indexes kLetterEm.
engine::ArtImage letterTile(const Glyphs& glyphs, char letter, std::string name,
                            std::size_t size = 0) {
  constexpr int kSize = kLetterSize;
  Canvas c(kSize, kSize);
  const float mid = kSize / 2.0f;
  // A soft shadow under the lower edge lifts the tile off any background.
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x000000, 0.30f), coverage(roundedBox(x, y, mid, mid + 3, 58, 58, 22), 4)};
  });
  // Rim, then the face with a light top and a warmer foot.
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xd8c08a), rgb(0xb89556), y / kSize),
                  coverage(roundedBox(x, y, mid, mid, 58, 58, 22))};
  });
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xfffdf5), rgb(0xf2e4c2), (y - 10) / (kSize - 20)),
                  coverage(roundedBox(x, y, mid, mid - 1.5f, 52, 51, 17))};
  });
  // A thin gloss along the top of the face.
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xffffff, 0.55f), coverage(roundedBox(x, y, mid, 16, 44, 4, 4), 2)};
  });
  if (letter) {
    float em = kLetterEm[size];
    const Glyphs::Bitmap glyph = glyphs.render(static_cast<char32_t>(letter), em);
    const auto extent = static_cast<float>(std::max(glyph.width, glyph.height));
    if (extent > kLetterMaxExtent) em *= kLetterMaxExtent / extent;
    drawGlyph(c, glyphs, static_cast<char32_t>(letter), em, mid, mid + 1, rgb(0x24304a));
  }
  return c.image(std::move(name));
}

// One half of a cut tile, standing: the tile splits down the middle into two upright pieces.
engine::ArtImage tileHalf(std::string name) {
  constexpr int kW = kHalfW, kH = kHalfH;
  Canvas c(kW, kH);
  const float mid = kW / 2.0f;
  // The tear: a zigzag a few pixels deep across the top edge.
  auto tornTop = [](float x) {
    const float phase = std::fmod(x + 3.0f, 13.0f) / 13.0f;
    return 6.0f + 6.0f * std::abs(phase * 2 - 1);
  };
  auto shape = [&](float x, float y, float inset) {
    const float body =
        roundedBox(x, y, mid, kH / 2.0f, mid - 1 - inset, kH / 2.0f - 1 - inset, 14 - inset);
    return std::max(body, tornTop(x) + inset - y);
  };
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x000000, 0.25f), coverage(shape(x, y - 2, 0) + 1, 3)};
  });
  c.paint([&](float x, float y) { return Shaded{rgb(0xa6a6a6), coverage(shape(x, y, 0))}; });
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xffffff), rgb(0xd2d2d2), (y - 12) / (kH - 20)),
                  coverage(shape(x, y, 4))};
  });
  // The torn face catches the light: a pale band along the tear.
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xffffff), coverage(shape(x, y, 4)) * coverage(y - tornTop(x) - 10, 3)};
  });
  return c.image(std::move(name));
}

engine::ArtImage coin(std::string name) {
  constexpr int kSize = kCoinSize;
  Canvas c(kSize, kSize);
  const float mid = kSize / 2.0f;
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xe0a82e), rgb(0xa8700f), (x + y) / (2 * kSize)),
                  coverage(circle(x, y, mid, mid, 62))};
  });
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xffe486), rgb(0xeaa624), (x + y - 24) / (2 * kSize - 48)),
                  coverage(circle(x, y, mid, mid, 53))};
  });
  // An engraved ring: a dark line with a light one just inside it.
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xb57a12, 0.85f), coverage(std::abs(circle(x, y, mid, mid, 42)) - 1.5f)};
  });
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xfff1b8, 0.6f), coverage(std::abs(circle(x, y, mid, mid, 39)) - 1.0f)};
  });
  // The shine: a tilted oval high on the left, and a small glint beside it.
  c.paint([&](float x, float y) {
    const float u = (x - 44) * 0.8f + (y - 40) * 0.6f, v = -(x - 44) * 0.6f + (y - 40) * 0.8f;
    const float d = std::sqrt((u / 22) * (u / 22) + (v / 10) * (v / 10));
    return Shaded{rgb(0xffffff, 0.55f), std::clamp((1 - d) * 2.5f, 0.0f, 1.0f)};
  });
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xffffff, 0.8f), coverage(circle(x, y, 72, 30, 4), 2)};
  });
  return c.image(std::move(name));
}

engine::ArtImage box(std::string name) {
  constexpr int kSize = kBoxSize;
  Canvas c(kSize, kSize);
  const float mid = kSize / 2.0f;
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x7a4f24), coverage(roundedBox(x, y, mid, mid, 62, 60, 10))};
  });
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xc99457), rgb(0xa9743c), y / kSize),
                  coverage(roundedBox(x, y, mid, mid, 57, 55, 7))};
  });
  // The top flap, darker, and its fold line.
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x9c6a35), coverage(roundedBox(x, y, mid, 22, 57, 13, 6))};
  });
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x6e4520, 0.8f),
                  coverage(std::abs(y - 35.5f) - 1.0f) * coverage(std::abs(x - mid) - 56)};
  });
  // Packing tape down the middle of the flap and a little way down the front.
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xe8cf9c), rgb(0xd7b67a), y / 60),
                  coverage(roundedBox(x, y, mid, 30, 11, 24, 2))};
  });
  return c.image(std::move(name));
}

engine::ArtImage boxLid(std::string name) {
  constexpr int kW = kLidW, kH = kLidH;
  Canvas c(kW, kH);
  const float mid = kW / 2.0f;
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x6e4520), coverage(roundedBox(x, y, mid, kH / 2.0f, 63, 15, 6))};
  });
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xb7824a), rgb(0x95622f), y / kH),
                  coverage(roundedBox(x, y, mid, kH / 2.0f, 59, 11.5f, 4))};
  });
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xe3c68e), coverage(roundedBox(x, y, mid, kH / 2.0f, 11, 12, 1.5f))};
  });
  return c.image(std::move(name));
}

// The judgement marks are white strokes, coloured by their image (green, red), with a thin
// dark edge that keeps them clear over a light tile.
engine::ArtImage mark(float (*distance)(float, float), std::string name) {
  constexpr int kSize = kMarkSize;
  Canvas c(kSize, kSize);
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x000000, 0.45f), coverage(distance(x, y) - 14, 2)};
  });
  c.paint([&](float x, float y) { return Shaded{rgb(0xffffff), coverage(distance(x, y) - 11)}; });
  return c.image(std::move(name));
}

float tick(float x, float y) {
  return std::min(segment(x, y, 26, 66, 52, 92), segment(x, y, 52, 92, 102, 34));
}

float cross(float x, float y) {
  return std::min(segment(x, y, 34, 34, 94, 94), segment(x, y, 94, 34, 34, 94));
}

engine::ArtImage blade(std::string name) {
  constexpr int kSize = kBladeSize;
  Canvas c(kSize, kSize);
  const float mid = kSize / 2.0f;
  c.paint([&](float x, float y) {
    const float d = std::hypot(x - mid, y - mid) / (mid - 1);
    const float glow = std::clamp(1 - d, 0.0f, 1.0f);
    return Shaded{rgb(0xffffff), glow * std::sqrt(glow)};
  });
  // A bright core that fades into the glow, so that points drawn close together make one
  // streak rather than a string of beads.
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xffffff), coverage(circle(x, y, mid, mid, 8), 10)};
  });
  return c.image(std::move(name));
}

constexpr int kButtonW = 128, kButtonH = 64, kButtonRadius = 22;
constexpr int kPanelSize = 128, kPanelRadius = 26;

engine::ArtImage button(std::string name) {
  Canvas c(kButtonW, kButtonH);
  const float mid = kButtonW / 2.0f;
  constexpr float r = kButtonRadius;
  // The shadow under the lip, then the lip: the face's own colour, darker, showing below it.
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x000000, 0.30f), coverage(roundedBox(x, y, mid, 34, 61, 28, r), 3)};
  });
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xb4b4b4), coverage(roundedBox(x, y, mid, 32, 60, 28, r))};
  });
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xffffff), rgb(0xeaeaea), (y - 8) / (kButtonH - 16)),
                  coverage(roundedBox(x, y, mid, 29.5f, 60, 25.5f, r - 1))};
  });
  return c.image(std::move(name));
}

engine::ArtImage panel(std::string name) {
  Canvas c(kPanelSize, kPanelSize);
  const float mid = kPanelSize / 2.0f;
  constexpr float r = kPanelRadius;
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x000000, 0.35f), coverage(roundedBox(x, y, mid, mid + 3, 61, 60, r), 4)};
  });
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xffffff), coverage(roundedBox(x, y, mid, mid, 60, 60, r))};
  });
  return c.image(std::move(name));
}

// The field's sky: deep blue at the top through the game's navy to near black at the foot, a
// little darker towards the sides. Opaque, and smooth enough to stretch over any screen.
engine::ArtImage backdropSky(std::string name) {
  // Wide enough that a painter stretching it without smoothing shows no stripes.
  constexpr int kW = kSkySize, kH = kSkySize;
  Canvas c(kW, kH);
  c.paint([&](float x, float y) {
    const float down = y / kH;
    const Rgba high = rgb(0x2c3572), middle = rgb(0x1b1f3b), low = rgb(0x0c0e20);
    const Rgba sky =
        down < 0.45f ? mix(high, middle, down / 0.45f) : mix(middle, low, (down - 0.45f) / 0.55f);
    const float side = std::abs(x / kW * 2 - 1);
    return Shaded{mix(sky, rgb(0x07081a), 0.35f * side * side), 1.0f};
  });
  return c.image(std::move(name));
}

// A soft round light that fades to nothing at its edge, for the slow glows behind the field.
engine::ArtImage backdropGlow(std::string name) {
  constexpr int kSize = kGlowSize;
  Canvas c(kSize, kSize);
  const float mid = kSize / 2.0f;
  c.paint([&](float x, float y) {
    const float d = std::min(1.0f, std::hypot(x - mid, y - mid) / (mid - 1));
    const float fade = 1 - d;
    return Shaded{rgb(0xffffff), fade * fade * (0.6f + 0.4f * fade)};
  });
  return c.image(std::move(name));
}

// A letter tile's outline with its capital, all in white on nothing: drawn very faint, it
// drifts behind the field.
engine::ArtImage ghostLetter(const Glyphs& glyphs, char letter, std::string name) {
  constexpr int kSize = kLetterSize;
  Canvas c(kSize, kSize);
  const float mid = kSize / 2.0f;
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xffffff), coverage(std::abs(roundedBox(x, y, mid, mid, 58, 58, 22)) - 2.5f)};
  });
  drawGlyph(c, glyphs, static_cast<char32_t>(letter), 84, mid, mid, rgb(0xffffff));
  return c.image(std::move(name));
}

// The splash's blade stroke: a white streak, thin and faint at its tail on the left, full and
// round at its head on the right.
engine::ArtImage slash(std::string name) {
  constexpr int kW = kSlashW, kH = kSlashH;
  Canvas c(kW, kH);
  const float mid = kH / 2.0f;
  c.paint([&](float x, float y) {
    const float along = std::clamp(x / (kW - 14.0f), 0.0f, 1.0f);
    const float half = 1.5f + 10.5f * along * along;
    const float across = std::abs(y - mid);
    // The head: the streak's end rounded off.
    const float head = x > kW - 14.0f ? std::hypot(x - (kW - 14.0f), across) - half : across - half;
    return Shaded{rgb(0xffffff), coverage(head, 2) * std::pow(along, 0.6f)};
  });
  return c.image(std::move(name));
}

constexpr std::string_view kLetterFace = "letter_";

// Which of kLetterEm a letter face's name asks for ("letter_Q_large": 1); nothing for a name
// that is not a letter face's.
std::optional<std::size_t> letterFaceSize(std::string_view name) {
  if (name.size() <= kLetterFace.size() || !name.starts_with(kLetterFace)) return std::nullopt;
  const char l = name[kLetterFace.size()];
  if (l < 'A' || l > 'Z') return std::nullopt;
  const std::string_view size = name.substr(kLetterFace.size() + 1);
  if (size.empty()) return 0;
  if (size == "_large") return 1;
  if (size == "_larger") return 2;
  return std::nullopt;
}

bool isGhost(std::string_view name) {
  return name.size() == 7 && name.starts_with("ghost_") && name[6] >= 'A' && name[6] <= 'Z';
}

bool isSoft(std::string_view name) {
  return name == "backdrop_sky" || name == "backdrop_glow";
}

}  // namespace

std::optional<engine::ArtImage> Pictures::sketch(std::string_view name) {
  struct Size {
    int width, height;
  };
  const auto size = [&]() -> std::optional<Size> {
    if (letterFaceSize(name) || isGhost(name)) return Size{kLetterSize, kLetterSize};
    static constexpr std::pair<std::string_view, Size> kOthers[] = {
        {"tile_blank", {kLetterSize, kLetterSize}},
        {"tile_half", {kHalfW, kHalfH}},
        {"coin", {kCoinSize, kCoinSize}},
        {"box", {kBoxSize, kBoxSize}},
        {"box_lid", {kLidW, kLidH}},
        {"mark_right", {kMarkSize, kMarkSize}},
        {"mark_wrong", {kMarkSize, kMarkSize}},
        {"blade", {kBladeSize, kBladeSize}},
        {"button", {kButtonW, kButtonH}},
        {"panel", {kPanelSize, kPanelSize}},
        {"backdrop_sky", {kSkySize, kSkySize}},
        {"backdrop_glow", {kGlowSize, kGlowSize}},
        {"slash", {kSlashW, kSlashH}},
    };
    for (const auto& [n, s] : kOthers)
      if (n == name) return s;
    return std::nullopt;
  }();
  if (!size) return std::nullopt;
  engine::ArtImage out;
  out.name = std::string(name);
  out.width = size->width;
  out.height = size->height;
  out.border = border(name);
  out.soft = isSoft(name);
  return out;
}

const std::vector<std::string>& Pictures::names() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    for (const char* size : {"", "_large", "_larger"})
      for (char l = 'A'; l <= 'Z'; ++l) out.push_back(std::string("letter_") + l + size);
    for (const char* other :
         {"tile_blank", "tile_half", "coin", "box", "box_lid", "blade", "button", "panel",
          "mark_right", "mark_wrong", "backdrop_sky", "backdrop_glow", "slash"})
      out.emplace_back(other);
    for (char l = 'A'; l <= 'Z'; ++l) out.push_back(std::string("ghost_") + l);
    return out;
  }();
  return list;
}

std::optional<engine::ArtImage> Pictures::paint(std::string_view name, const Glyphs& glyphs) {
  std::optional<engine::ArtImage> out;
  const std::string n(name);
  if (const std::optional<std::size_t> size = letterFaceSize(name))
    out = letterTile(glyphs, name[kLetterFace.size()], n, *size);
  else if (name == "tile_blank")
    out = letterTile(glyphs, 0, n);
  else if (name == "tile_half")
    out = tileHalf(n);
  else if (name == "coin")
    out = coin(n);
  else if (name == "box")
    out = box(n);
  else if (name == "box_lid")
    out = boxLid(n);
  else if (name == "mark_right")
    out = mark(tick, n);
  else if (name == "mark_wrong")
    out = mark(cross, n);
  else if (name == "blade")
    out = blade(n);
  else if (name == "button")
    out = button(n);
  else if (name == "panel")
    out = panel(n);
  else if (name == "backdrop_sky")
    out = backdropSky(n);
  else if (name == "backdrop_glow")
    out = backdropGlow(n);
  else if (name == "slash")
    out = slash(n);
  else if (isGhost(name))
    out = ghostLetter(glyphs, name[6], n);
  if (out) {
    out->border = border(name);
    out->soft = isSoft(name);
  }
  return out;
}

engine::ArtImage Pictures::appIcon(int size, const Glyphs& glyphs) {
  size = std::max(size, 1);
  Canvas c(size, size);
  const auto s = static_cast<float>(size);
  // letterTile's shapes at this size: its 128-pixel tile scaled to 60% of the icon.
  const float k = s * 0.6f / 128.0f, mid = s / 2.0f;
  c.paint([&](float, float) { return Shaded{rgb(0x1b1f3b), 1.0f}; });
  c.paint([&](float x, float y) {
    return Shaded{rgb(0x000000, 0.35f),
                  coverage(roundedBox(x, y, mid, mid + 5 * k, 58 * k, 58 * k, 22 * k), 6 * k)};
  });
  const float top = mid - 64 * k;
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xd8c08a), rgb(0xb89556), (y - top) / (128 * k)),
                  coverage(roundedBox(x, y, mid, mid, 58 * k, 58 * k, 22 * k))};
  });
  c.paint([&](float x, float y) {
    return Shaded{mix(rgb(0xfffdf5), rgb(0xf2e4c2), (y - top - 10 * k) / (108 * k)),
                  coverage(roundedBox(x, y, mid, mid - 1.5f * k, 52 * k, 51 * k, 17 * k))};
  });
  c.paint([&](float x, float y) {
    return Shaded{rgb(0xffffff, 0.55f),
                  coverage(roundedBox(x, y, mid, top + 16 * k, 44 * k, 4 * k, 4 * k), 2)};
  });
  // The W is wide: the em that makes its ink fill the face as letterTile's widest capitals do.
  float em = 90 * k;
  const Glyphs::Bitmap glyph = glyphs.render(U'W', em);
  const auto extent = static_cast<float>(std::max(glyph.width, glyph.height));
  if (extent > kLetterMaxExtent * k) em *= kLetterMaxExtent * k / extent;
  drawGlyph(c, glyphs, U'W', em, mid, mid + k, rgb(0x24304a));
  return c.image("app_icon");
}

engine::Insets Pictures::border(std::string_view name) {
  // The corner's radius and the shadow's spread below it, the same on every side.
  auto even = [](int b) {
    const auto f = static_cast<float>(b);
    return engine::Insets{f, f, f, f};
  };
  if (name == "button") return even(kButtonRadius + 6);
  if (name == "panel") return even(kPanelRadius + 6);
  return {};
}

}  // namespace game
