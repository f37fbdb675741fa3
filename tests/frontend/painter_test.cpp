#include "frontend/painter.h"

#include <gtest/gtest.h>

#include "tests/frontend/frontend_fixture.h"

namespace {

using frontend::Image;
using frontend_testing::near;
using frontend_testing::Pixel;
using frontend_testing::quad;
using frontend_testing::rect;
using frontend_testing::text;

struct PainterTest : frontend_testing::DisplayTest {};

// The dark pixels (each channel sum below 3 * threshold) inside a region: how many, and where
// their centre lies within their own bounding box (0 at its left or top, 1 at its right or
// bottom), which tells how a letter leans whatever its size, and where it lies within the
// region (same scale).
struct Ink {
  int count = 0;
  double x = 0, y = 0;
  double inRegionX = 0, inRegionY = 0;
};
Ink darkInk(const Image& image, int x0, int y0, int x1, int y1, int threshold = 90) {
  Ink ink;
  double sumX = 0, sumY = 0;
  int minX = x1, maxX = x0, minY = y1, maxY = y0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Pixel p = image.at(x, y);
      if (p.r + p.g + p.b >= 3 * threshold) continue;
      ++ink.count;
      sumX += x;
      sumY += y;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  if (ink.count) {
    ink.inRegionX = (sumX / ink.count - x0) / (x1 - x0);
    ink.inRegionY = (sumY / ink.count - y0) / (y1 - y0);
  }
  if (ink.count && maxX > minX && maxY > minY) {
    ink.x = (sumX / ink.count - minX) / (maxX - minX);
    ink.y = (sumY / ink.count - minY) / (maxY - minY);
  }
  return ink;
}

TEST_F(PainterTest, PlainQuadCoversItsCornersAndNothingElse) {
  auto display = open();
  auto l = list();
  l.items.push_back(quad(200, 400, 100, 100, {1, 0, 0, 1}));
  display.paint(l);
  const Image image = display.capture();
  ASSERT_EQ(image.width, 540);
  ASSERT_EQ(image.height, 960);
  // The list's y = 450 is the picture's row 960 - 450.
  EXPECT_TRUE(near(image.at(250, 510), 255, 0, 0)) << "the quad's centre";
  EXPECT_TRUE(near(image.at(205, 555), 255, 0, 0)) << "just inside its top-left corner";
  for (auto [x, y] : {std::pair{250, 440}, {250, 580}, {180, 510}, {320, 510}, {10, 10}})
    EXPECT_TRUE(isBackground(image.at(x, y))) << x << "," << y;
}

TEST_F(PainterTest, ListOriginIsTheBottomLeftOfThePicture) {
  auto display = open();
  auto l = list();
  l.items.push_back(quad(0, 0, 100, 50, {0, 1, 0, 1}));      // bottom-left
  l.items.push_back(rect(440, 910, 100, 50, {1, 1, 0, 1}));  // top-right
  display.paint(l);
  const Image image = display.capture();
  EXPECT_TRUE(near(image.at(50, 935), 0, 255, 0)) << "bottom rows of the picture";
  EXPECT_TRUE(isBackground(image.at(50, 25))) << "not the top rows";
  EXPECT_TRUE(near(image.at(490, 25), 255, 255, 0)) << "top rows of the picture";
  EXPECT_TRUE(isBackground(image.at(490, 935)));
}

TEST_F(PainterTest, TextureFollowsTheCornerOrder) {
  // An E has its upright stroke on the left: drawn upright its ink leans left; with the
  // corners given upside down (the texture's bottom-left corner at the top right) it leans
  // right; turned a quarter to the left (bottom-left corner at the bottom right), the
  // stroke lies along the bottom.
  struct Case {
    const char* name;
    int bl, br, tr, tl;  // which screen corner gets each texture corner
    double inkX, inkY;   // expected lean: -1 low, 0 don't care, 1 high (picture rows down)
  };
  const engine::Vec2 screen[4] = {{100, 300}, {400, 300}, {400, 600}, {100, 600}};
  for (const Case& c :
       {Case{"upright", 0, 1, 2, 3, -1, 0}, Case{"upside down", 2, 3, 0, 1, 1, 0},
        Case{"quarter turn left", 1, 2, 3, 0, 0, 1}, Case{"quarter turn right", 3, 0, 1, 2, 0, -1},
        Case{"mirrored", 1, 0, 3, 2, 1, 0}}) {
    auto display = open();
    auto l = list();
    engine::DrawItem item = quad(0, 0, 0, 0, {1, 1, 1, 1}, "letter_E");
    item.corners[0] = screen[c.bl];
    item.corners[1] = screen[c.br];
    item.corners[2] = screen[c.tr];
    item.corners[3] = screen[c.tl];
    l.items.push_back(item);
    display.paint(l);
    const Ink ink = darkInk(display.capture(), 145, 405, 355, 615);
    ASSERT_GT(ink.count, 2000) << c.name << ": the letter is drawn";
    if (c.inkX < 0) {
      EXPECT_LT(ink.x, 0.45) << c.name;
    }
    if (c.inkX > 0) {
      EXPECT_GT(ink.x, 0.55) << c.name;
    }
    if (c.inkY > 0) {
      EXPECT_GT(ink.y, 0.55) << c.name;
    }
    if (c.inkY < 0) {
      EXPECT_LT(ink.y, 0.45) << c.name;
    }
  }
}

// A tile spinning on its way up is copied turned: it takes its tint and its opacity like any
// quad, and covers the turned square, not the corners of its upright box.
TEST_F(PainterTest, ATurnedQuadIsTintedAndSeeThroughAndCoversItsSquareOnly) {
  auto display = open();
  auto l = list();
  l.clear = {1, 0, 0, 1};
  // A square of side 200 turned by 45 degrees about (270, 480): its corners on the axes.
  const engine::Vec2 mid{270, 480};
  const float r = 141.42f;
  engine::DrawItem turned = quad(0, 0, 0, 0, {0, 0, 1, 0.5f}, "tile_blank");
  turned.corners[0] = {mid.x, mid.y - r};
  turned.corners[1] = {mid.x + r, mid.y};
  turned.corners[2] = {mid.x, mid.y + r};
  turned.corners[3] = {mid.x - r, mid.y};
  l.items.push_back(turned);
  display.paint(l);
  const frontend::Image shot = display.capture();
  // Half blue over the red clear colour, at the middle; the red untouched at the corner of the
  // square's upright box, (270 + 95, 480 + 95) in list space.
  const Pixel middle = shot.at(270, 960 - 480);
  EXPECT_GT(middle.b, 90);
  EXPECT_LT(middle.b, 170);
  EXPECT_GT(middle.r, 90) << "half the red through it";
  EXPECT_LT(middle.g, 40);
  EXPECT_TRUE(near(shot.at(365, 960 - 575), 255, 0, 0));
}

TEST_F(PainterTest, LetterTileShowsFaceAndLetterWithRoundCorners) {
  auto display = open();
  auto l = list();
  l.items.push_back(quad(100, 300, 300, 300, {1, 1, 1, 1}, "letter_E"));
  display.paint(l);
  const Image image = display.capture();
  // The picture rows of the quad are 360..660; the capital sits well inside.
  const Ink ink = darkInk(image, 145, 405, 355, 615);
  EXPECT_GT(ink.count, 3000) << "a dark capital";
  int face = 0;
  for (int y = 360; y < 660; y += 3)
    for (int x = 100; x < 400; x += 3)
      if (const Pixel p = image.at(x, y); p.r > 220 && p.g > 210 && p.b > 170) ++face;
  EXPECT_GT(face, 3000) << "a light face around it";
  EXPECT_TRUE(isBackground(image.at(101, 361))) << "the corner is rounded off";
}

TEST_F(PainterTest, UnknownTextureIsAPlainQuadAndLoggedOnce) {
  auto display = open();
  auto l = list();
  l.items.push_back(quad(100, 100, 100, 100, {0, 0, 1, 1}, "no_such_texture"));
  display.paint(l);
  display.paint(l);
  EXPECT_TRUE(near(display.capture().at(150, 810), 0, 0, 255));
  int lines = 0;
  for (const auto& line : log.lines()) lines += line.find("no_such_texture") != line.npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(PainterTest, TintMultipliesTheTexture) {
  auto display = open();
  auto l = list();
  l.items.push_back(quad(100, 100, 200, 100, {0, 0, 1, 1}, "tile_half"));
  display.paint(l);
  const Pixel p = display.capture().at(200, 810);
  EXPECT_LT(p.r, 20);
  EXPECT_LT(p.g, 20);
  EXPECT_GT(p.b, 180);
}

TEST_F(PainterTest, DiscFillsTheEllipseInsideItsCorners) {
  auto display = open();
  auto l = list();
  engine::DrawItem disc = quad(100, 300, 300, 200, {1, 0, 0, 1});
  disc.disc = true;
  l.items.push_back(disc);
  display.paint(l);
  const Image image = display.capture();
  // Picture rows 460..660, columns 100..400; centre (250, 560).
  for (auto [x, y] : {std::pair{250, 560}, {110, 560}, {390, 560}, {250, 470}, {250, 650}})
    EXPECT_TRUE(near(image.at(x, y), 255, 0, 0)) << "inside at " << x << "," << y;
  for (auto [x, y] : {std::pair{105, 465}, {395, 465}, {105, 655}, {395, 655}})
    EXPECT_TRUE(isBackground(image.at(x, y))) << "corner " << x << "," << y;
}

TEST_F(PainterTest, LaterItemsBlendOverEarlierOnes) {
  auto display = open();
  auto l = list();
  l.clear = {0, 0, 0, 1};
  l.items.push_back(rect(0, 0, 540, 480, {1, 1, 1, 0.5f}));
  l.items.push_back(quad(0, 480, 270, 480, {1, 1, 1, 1}));
  l.items.push_back(quad(0, 480, 270, 480, {1, 0, 0, 0.5f}));
  display.paint(l);
  const Image image = display.capture();
  EXPECT_TRUE(near(image.at(400, 700), 128, 128, 128, 8)) << "half white over black";
  EXPECT_TRUE(near(image.at(100, 200), 255, 128, 128, 8)) << "half red over white";
  EXPECT_TRUE(near(image.at(400, 200), 0, 0, 0, 2)) << "untouched";
}

// An opaque picture (the game's sky) is copied without blending when drawn at full opacity,
// and still blends over what lies under it when its item is see-through; the pictures drawn
// after it blend over it as ever.
TEST_F(PainterTest, AnOpaquePictureCoversAtFullOpacityAndBlendsBelowIt) {
  engine::ArtSet art;
  art.images.push_back(
      {"solid", 16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 255), {}, false, {}});
  for (std::size_t i = 0; i < art.images[0].rgba.size(); i += 4) art.images[0].rgba[i + 2] = 0;
  art.images.push_back({"clear", 16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 0), {}, false, {}});
  auto display = open(540, 960, &art);
  auto l = list();
  l.clear = {0, 0, 1, 1};
  l.items.push_back(quad(0, 480, 540, 480, {1, 1, 1, 1}, "solid"));   // top half: yellow
  l.items.push_back(quad(0, 0, 540, 480, {1, 1, 1, 0.5f}, "solid"));  // bottom: half over blue
  l.items.push_back(quad(0, 480, 270, 480, {1, 1, 1, 1}, "clear"));   // nothing over the top
  l.items.push_back(quad(270, 480, 270, 480, {1, 0, 0, 0.5f}));       // half red over yellow
  display.paint(l);
  const Image image = display.capture();
  EXPECT_TRUE(near(image.at(100, 200), 255, 255, 0, 2)) << "the opaque picture as it is";
  EXPECT_TRUE(near(image.at(100, 700), 128, 128, 128, 8)) << "half yellow over blue";
  EXPECT_TRUE(near(image.at(400, 200), 255, 128, 0, 8)) << "later items blend over it";
}

TEST_F(PainterTest, TextStaysInItsBoxAndFollowsItsAlignment) {
  // A wide, short box across the middle of the picture: rows 430..530.
  struct Case {
    int align;
    double minX, maxX;  // where the ink's centre may lie, as a fraction of the box
  };
  for (const Case& c : {Case{-1, 0.0, 0.3}, Case{0, 0.4, 0.6}, Case{1, 0.7, 1.0}}) {
    auto display = open();
    auto l = list();
    l.items.push_back(text("WORD", 20, 430, 500, 100, 48, c.align, {0, 0, 0, 1}));
    display.paint(l);
    const Image image = display.capture();
    EXPECT_EQ(countNotBackground(image, 0, 0, 540, 420), 0) << "nothing above the box";
    EXPECT_EQ(countNotBackground(image, 0, 540, 540, 960), 0) << "nothing below the box";
    const Ink ink = darkInk(image, 20, 430, 520, 530, 40);
    EXPECT_GT(ink.count, 300) << "align " << c.align;
    EXPECT_GE(ink.inRegionX, c.minX) << "align " << c.align;
    EXPECT_LE(ink.inRegionX, c.maxX) << "align " << c.align;
    EXPECT_NEAR(ink.inRegionY, 0.5, 0.1) << "vertically centred, align " << c.align;
  }
}

TEST_F(PainterTest, LongTextWrapsInsideItsBox) {
  auto display = open();
  auto l = list();
  l.items.push_back(text("SLICE THE FLYING LETTERS", 170, 330, 200, 300, 40, 0, {0, 0, 0, 1}));
  display.paint(l);
  const Image image = display.capture();
  EXPECT_GT(countNotBackground(image, 170, 330, 370, 630), 500);
  EXPECT_EQ(countNotBackground(image, 0, 0, 165, 960), 0) << "nothing left of the box";
  EXPECT_EQ(countNotBackground(image, 375, 0, 540, 960), 0) << "nothing right of the box";
}

TEST_F(PainterTest, TextTakesItsColourAndAlpha) {
  auto display = open();
  auto l = list();
  l.clear = {0, 0, 0, 1};
  l.items.push_back(text("MMMM", 0, 430, 540, 100, 90, 0, {1, 1, 0, 1}));
  l.items.push_back(text("MMMM", 0, 130, 540, 100, 90, 0, {1, 1, 1, 0.5f}));
  display.paint(l);
  const Image image = display.capture();
  int yellow = 0, grey = 0, other = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 540; ++x) {
      const Pixel p = image.at(x, y);
      if (p.r + p.g + p.b < 30) continue;
      if (p.r > 240 && p.g > 240 && p.b < 15)
        ++yellow;
      else if (near(p, 128, 128, 128, 3))
        ++grey;
      else if (p.b > p.r + 2 || (p.r > 140 && p.r == p.g && p.g == p.b))
        ++other;
    }
  EXPECT_GT(yellow, 1000);
  EXPECT_GT(grey, 1000);
  EXPECT_EQ(other, 0) << "no blue tinge, no white brighter than half";
}

TEST_F(PainterTest, ListSpaceStretchesOntoTheGameArea) {
  // A list made for a 270x480 screen painted on a 540x960 one: everything twice as big.
  auto display = open();
  auto l = list({270, 480});
  l.items.push_back(quad(0, 0, 135, 240, {1, 0, 0, 1}));
  display.paint(l);
  const Image image = display.capture();
  EXPECT_TRUE(near(image.at(260, 500), 255, 0, 0));
  EXPECT_TRUE(isBackground(image.at(280, 500)));
  EXPECT_TRUE(isBackground(image.at(260, 470)));
}

// A window of any shape is painted to its edges: no bars, the list's screen is the window.
TEST_F(PainterTest, WindowsOfAnyShapeArePaintedToTheirEdges) {
  struct Case {
    int w, h;
  };
  for (const Case& c : {Case{900, 800}, Case{400, 900}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    auto display = open(c.w, c.h);
    ASSERT_EQ(display.layout().gameSize(),
              (engine::Vec2{static_cast<float>(c.w), static_cast<float>(c.h)}));
    auto l = list(display.layout().gameSize());
    l.items.push_back(quad(-100, -100, 2000, 2000, {1, 0, 0, 1}));             // past every edge
    l.items.push_back(rect(0, 0, static_cast<float>(c.w), 20, {0, 1, 0, 1}));  // the bottom strip
    display.paint(l);
    const Image image = display.capture();
    ASSERT_EQ(image.width, c.w);
    for (int x : {0, c.w / 2, c.w - 1}) {
      EXPECT_TRUE(near(image.at(x, 0), 255, 0, 0)) << "top row, column " << x;
      EXPECT_TRUE(near(image.at(x, c.h - 5), 0, 255, 0)) << "bottom strip, column " << x;
    }
  }
}

// A wide button from the 128 x 64 button picture: its frame, given in the item, keeps the
// corners round at the picture's scale (1.5625 here), where stretching the whole picture
// would have cut a long flat curve into the top-left.
TEST_F(PainterTest, AFramedQuadKeepsItsCornersAsTheItemSays) {
  struct Case {
    const char* name;
    bool framed;
  };
  for (const Case& c : {Case{"framed", true}, Case{"stretched whole", false}}) {
    auto display = open();
    auto l = list();
    engine::DrawItem button = quad(70, 430, 400, 100, {1, 1, 1, 1}, "button");
    if (c.framed) {
      const float f = 28 * 1.5625f;
      button.frame = {f, f, f, f};
      button.frameUv = {28.0f / 128, 28.0f / 64, 28.0f / 128, 28.0f / 64};
    }
    l.items.push_back(button);
    display.paint(l);
    const Image image = display.capture();
    // The item's top-left is the picture's (70, 430).
    EXPECT_TRUE(isBackground(image.at(71, 431))) << c.name << ": the very corner is clear";
    EXPECT_TRUE(near(image.at(270, 480), 245, 245, 245, 15)) << c.name << ": the face";
    EXPECT_EQ(near(image.at(110, 438), 250, 250, 250, 12), c.framed)
        << c.name << ": the face near the top-left";
    // Either way it stays inside its box.
    EXPECT_EQ(countNotBackground(image, 0, 0, 540, 428), 0) << c.name;
    EXPECT_EQ(countNotBackground(image, 0, 532, 540, 960), 0) << c.name;
  }
}

TEST_F(PainterTest, TextTooLongForItsBoxIsCutAtTheBoxEitherWay) {
  std::string words;
  for (int i = 0; i < 400; ++i) words += "WORD" + std::to_string(i) + (i % 3 ? " " : ",");
  for (engine::TextOverflow overflow : {engine::TextOverflow::Clip, engine::TextOverflow::Tail}) {
    auto display = open();
    auto l = list();
    engine::DrawItem item = text(words, 100, 400, 300, 90, 36, -1, {1, 1, 1, 1});
    item.overflow = overflow;
    l.items.push_back(item);
    display.paint(l);
    const Image image = display.capture();
    // The box is picture columns 100..400, rows 470..560.
    EXPECT_GT(countNotBackground(image, 100, 470, 400, 560), 1000);
    EXPECT_EQ(countNotBackground(image, 0, 0, 540, 470), 0) << "nothing above the box";
    EXPECT_EQ(countNotBackground(image, 0, 560, 540, 960), 0) << "nothing below the box";
    EXPECT_EQ(countNotBackground(image, 0, 0, 100, 960), 0) << "nothing left of it";
    EXPECT_EQ(countNotBackground(image, 400, 0, 540, 960), 0) << "nothing right of it";
    const std::vector<std::string> lines = display.linesOf(item, l);
    // Two lines of 36-pixel text (42 apart) fit in 90 pixels, and a third is cut by it.
    if (overflow == engine::TextOverflow::Tail) {
      ASSERT_EQ(lines.size(), 2u) << "the last lines that fit whole";
      EXPECT_TRUE(lines.front().starts_with(engine::kEllipsis)) << lines.front();
      EXPECT_TRUE(lines.back().ends_with("WORD399,")) << lines.back();
    } else {
      ASSERT_EQ(lines.size(), 3u) << "the first lines, as far as the box shows any of them";
      EXPECT_TRUE(lines.front().starts_with("WORD0,")) << lines.front();
    }
  }
}

// Everything the painter needs is in the list: a hand-made list (no world, no table) with a
// rectangle, a framed button with its label, a letter tile and a long text paints all of them.
TEST_F(PainterTest, AFrameIsPaintedFromItsListAlone) {
  auto display = open();
  auto l = list();
  l.items.push_back(rect(0, 0, 540, 120, {0, 0.6f, 0, 1}));  // a strip along the bottom
  engine::DrawItem button = quad(120, 600, 300, 100, {1, 0.5f, 0, 1}, "button");
  button.frame = {40, 40, 40, 40};
  button.frameUv = {28.0f / 128, 28.0f / 64, 28.0f / 128, 28.0f / 64};
  l.items.push_back(button);
  l.items.push_back(text("PLAY", 120, 600, 300, 100, 50, 0, {0, 0, 0, 1}));
  l.items.push_back(quad(200, 250, 140, 140, {1, 1, 1, 1}, "letter_W"));
  engine::DrawItem found =
      text(std::string(600, 'x') + " LAST", 20, 140, 500, 80, 30, -1, {1, 1, 0, 1});
  found.overflow = engine::TextOverflow::Tail;
  l.items.push_back(found);
  display.paint(l);
  const Image image = display.capture();

  EXPECT_TRUE(near(image.at(270, 900), 0, 153, 0)) << "the strip";
  EXPECT_TRUE(isBackground(image.at(121, 261))) << "the button's corner is round";
  EXPECT_TRUE(near(image.at(140, 310), 255, 127, 0, 30)) << "its face takes its colour";
  EXPECT_GT(darkInk(image, 120, 260, 420, 360, 40).count, 300) << "its label";
  EXPECT_GT(darkInk(image, 215, 585, 325, 695).count, 1000) << "the tile's letter";
  int yellow = 0, yellowOutside = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 540; ++x)
      if (const Pixel p = image.at(x, y); p.r > 200 && p.g > 200 && p.b < 60) {
        ++yellow;
        yellowOutside += (x < 20 || x >= 520 || y < 740 || y >= 820) ? 1 : 0;
      }
  EXPECT_GT(yellow, 100) << "the long text shows";
  EXPECT_EQ(yellowOutside, 0) << "and only in its box";
  const std::vector<std::string> lines = display.linesOf(found, l);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "LAST");
}

TEST_F(PainterTest, DiscSegmentsGrowWithSizeWithinLimits) {
  EXPECT_EQ(frontend::Painter::discSegments(0), 16);
  EXPECT_EQ(frontend::Painter::discSegments(-3), 16);
  EXPECT_LT(frontend::Painter::discSegments(20), frontend::Painter::discSegments(50));
  EXPECT_EQ(frontend::Painter::discSegments(5000), 96);
}

}  // namespace
