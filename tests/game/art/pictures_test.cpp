#include "game/art/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "tests/game/art/test_font.h"

namespace {

using engine::ArtImage;
using game::Glyphs;
using game::Pictures;

// Channels run 0 to 255 and promote to int in arithmetic, so a sum such as r + g + b cannot wrap.
struct Rgba {
  std::uint8_t r, g, b, a;
};

// Pixels lie row by row, four bytes each: in a 128-wide image pixel (2, 1) starts at byte (1 * 128
// + 2) * 4 = 520. There is no bounds check, so x and y must lie inside the image.
Rgba at(const ArtImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                         static_cast<std::size_t>(x)) *
                        4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

// The test is a plain function pointer, so a lambda passed here must capture nothing.
int count(const ArtImage& image, bool (*test)(Rgba)) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) n += test(at(image, x, y)) ? 1 : 0;
  return n;
}

// Ink is fully opaque and dark: (60, 50, 40) sums to 150 and counts, (70, 70, 70) sums to 210 and
// does not. Without the alpha test a clear pixel stored as zeros would pass for ink.
bool isInk(Rgba p) {
  return p.a == 255 && p.r + p.g + p.b < 200;
}

struct PicturesTest : ::testing::Test {
  // Built anew for each test. The bytes are empty when no font is found, which the tests that
  // depend on letters catch with glyphs.valid().
  Glyphs glyphs{art_testing::fontBytes()};
};

TEST_F(PicturesTest, ListNamesEveryLetterAndTheSharedPictures) {
  const auto& names = Pictures::names();
  const std::set<std::string> unique(names.begin(), names.end());
  // The set drops repeats, so equal sizes mean that no name is listed twice.
  EXPECT_EQ(unique.size(), names.size());
  for (const char* name :
       {"letter_A", "letter_M", "letter_Z", "tile_half", "coin", "box", "blade", "button"})
    EXPECT_EQ(unique.count(name), 1u) << name;
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.starts_with("letter_"); }),
            3 * 26)
      << "every letter at the three letter sizes";
  for (const char* name : {"letter_A_large", "letter_Z_larger"}) EXPECT_EQ(unique.count(name), 1u);
  // Each name breaks one part of the pattern: an unknown size, a lower-case letter, no letter at
  // all, two letters. Paint answers with an empty optional rather than a nearest match.
  for (const char* name : {"letter_A_huge", "letter_a_large", "letter__large", "letter_AB"})
    EXPECT_FALSE(Pictures::paint(name, glyphs)) << name;
}

TEST_F(PicturesTest, TheLargerSizesDrawBiggerCapitalsThatStayOnTheFace) {
  ASSERT_TRUE(glyphs.valid()) << "fonts-dejavu-core is a build dependency";
  // One blank serves all three sizes, which works because only the capital grows and the tile
  // keeps its dimensions.
  const ArtImage blank = *Pictures::paint("tile_blank", glyphs);
  int growsAtLarger = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // Indexed by size: 0 is the plain name, 1 is _large, 2 is _larger.
    int ink[3] = {};
    for (int size = 0; size < 3; ++size) {
      const std::string name = std::string("letter_") + letter +
                               (size == 0   ? ""
                                : size == 1 ? "_large"
                                            : "_larger");
      const ArtImage image = *Pictures::paint(name, glyphs);
      ink[size] = count(image, isInk);
      int differsAtEdge = 0;
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
          const Rgba a = at(image, x, y), b = at(blank, x, y);
          // A 12-pixel band along each side. On a 128-pixel tile it covers 0 to 11 and 116 to 127,
          // so the capital has 12 to 115 to itself.
          const bool edge = x < 12 || y < 12 || x >= image.width - 12 || y >= image.height - 12;
          if (edge && (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a)) ++differsAtEdge;
        }
      EXPECT_EQ(differsAtEdge, 0) << name << ": the capital stays on the face";
    }
    EXPECT_GT(ink[1], ink[0]) << letter;
    // A wide capital (W, M) is already as wide as the face at the large size.
    EXPECT_GE(ink[2] + ink[2] / 50, ink[1]) << letter;
    if (ink[2] > ink[1]) ++growsAtLarger;
  }
  // The slack above would let every letter stand still, so this asks for real growth in at least
  // 20 of the 26.
  EXPECT_GE(growsAtLarger, 20);
}

TEST_F(PicturesTest, EveryPictureHasItsSizeAndAShapeWithClearCorners) {
  struct Size {
    const char* name;
    int width, height;
  };
  for (const Size& s : {Size{"letter_Q", 128, 128}, Size{"tile_blank", 128, 128},
                        Size{"tile_half", 64, 128}, Size{"box_lid", 128, 32}, Size{"blade", 64, 64},
                        Size{"button", 128, 64}, Size{"panel", 128, 128}}) {
    const std::optional<ArtImage> image = Pictures::paint(s.name, glyphs);
    ASSERT_TRUE(image) << s.name;
    EXPECT_EQ(image->width, s.width) << s.name;
    EXPECT_EQ(image->height, s.height) << s.name;
  }
  for (const std::string& name : Pictures::names()) {
    const std::optional<ArtImage> image = Pictures::paint(name, glyphs);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->name, name);
    ASSERT_GT(image->width, 0) << name;
    ASSERT_EQ(image->rgba.size(), static_cast<std::size_t>(image->width * image->height * 4))
        << name;
    if (name == "backdrop_sky") continue;  // the one picture that fills its whole square
    EXPECT_EQ(at(*image, 0, 0).a, 0) << name << ": rounded or round, so the corner is clear";
    EXPECT_EQ(at(*image, image->width - 1, image->height - 1).a, 0) << name;
    // The backdrop's shapes and the splash's stroke are drawn to be faint or hollow: they have
    // a test of their own below.
    if (name.starts_with("backdrop_") || name.starts_with("ghost_") || name == "slash") continue;
    EXPECT_EQ(at(*image, image->width / 2, image->height / 2).a, 255) << name;
  }
}

TEST_F(PicturesTest, LettersAreDarkCapitalsOnALightFaceWhereTheBlankHasNone) {
  ASSERT_TRUE(glyphs.valid()) << "fonts-dejavu-core is a build dependency";
  const ArtImage blank = *Pictures::paint("tile_blank", glyphs);
  // With no ink on the blank, ink counted on a letter tile belongs to the letter.
  EXPECT_EQ(count(blank, isInk), 0);
  std::set<std::vector<bool>> shapes;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const ArtImage image = *Pictures::paint(std::string("letter_") + letter, glyphs);
    const int ink = count(image, isInk);
    // Light in all three channels, with a lower floor for blue so that a cream face such as (240,
    // 230, 200) still counts.
    const int face = count(image, [](Rgba p) { return p.r > 235 && p.g > 225 && p.b > 190; });
    EXPECT_GT(ink, 600) << letter;
    EXPECT_GT(face, 4000) << letter;
    // Where the letter is not, the tile is the blank tile.
    int differs = 0, differsAtEdge = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const Rgba a = at(image, x, y), b = at(blank, x, y);
        if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) continue;
        ++differs;
        if (x < 12 || y < 12 || x >= image.width - 12 || y >= image.height - 12) ++differsAtEdge;
      }
    // The blank has no ink, so each ink pixel is also a differing one; the soft pixels at a
    // letter's outline can add to differs without being ink.
    EXPECT_GE(differs, ink) << letter;
    EXPECT_EQ(differsAtEdge, 0) << letter << ": the capital stays on the face";
    // The shape is an ink mask in row order. Shades are left out, so two letters count as
    // different only if their dark pixels differ.
    std::vector<bool> shape;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) shape.push_back(isInk(at(image, x, y)));
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes.size(), 26u) << "every letter looks different";
}

TEST_F(PicturesTest, WithoutAFontTheLettersAreBlankFaces) {
  const Glyphs none;
  const ArtImage a = *Pictures::paint("letter_A", none);
  const ArtImage blank = *Pictures::paint("tile_blank", none);
  // Compares every byte, so a missing font must leave no trace on the face, not even a placeholder
  // glyph.
  EXPECT_EQ(a.rgba, blank.rgba);
}

TEST_F(PicturesTest, CoinIsGoldAndTheHalfIsWhiteEnoughToTint) {
  const ArtImage coin = *Pictures::paint("coin", glyphs);
  const Rgba c = at(coin, coin.width / 2 + 10, coin.height / 2 + 10);
  EXPECT_GT(c.r, 200);
  EXPECT_GT(c.r, c.g);
  // The sum is done in int. A blue of 195 or more cannot pass, since green would have to exceed
  // 255.
  EXPECT_GT(c.g, c.b + 60) << "gold, not yellow-white";

  const ArtImage half = *Pictures::paint("tile_half", glyphs);
  const Rgba h = at(half, half.width / 2, half.height / 2);
  // Testing the least channel bounds all three, so none of them pulls the half towards a colour of
  // its own.
  EXPECT_GT(std::min({h.r, h.g, h.b}), 200);
  EXPECT_EQ(at(half, half.width / 2, 2).a, 0) << "the torn edge is at the top";
}

TEST_F(PicturesTest, OnlyTheFramedPicturesHaveABorderAndItHoldsTheirCorners) {
  for (const std::string& name : Pictures::names()) {
    const ArtImage image = *Pictures::paint(name, glyphs);
    const bool framed = name == "button" || name == "panel";
    EXPECT_EQ(image.border.any(), framed) << name;
    // The border carried by the image and the one looked up by name must agree, for unframed
    // pictures too.
    EXPECT_EQ(image.border, Pictures::border(name)) << name;
    if (!framed) continue;
    const engine::Insets& b = image.border;
    // Insets that met or crossed would leave nothing to stretch, and the loop below would have no
    // pixels to compare.
    EXPECT_LT(b.left + b.right, static_cast<float>(image.width)) << name << ": room for a middle";
    EXPECT_LT(b.top + b.bottom, static_cast<float>(image.height)) << name;
    // The middle row, beyond the frame, is the same all along: stretching it changes nothing.
    const int y = image.height / 2;
    const Rgba first = at(image, static_cast<int>(b.left), y);
    // The right end is exclusive: with a width of 128 and insets of 24, say, x runs from 24 to
    // 103.
    for (int x = static_cast<int>(b.left); x < image.width - static_cast<int>(b.right); ++x) {
      const Rgba p = at(image, x, y);
      EXPECT_TRUE(p.r == first.r && p.g == first.g && p.b == first.b && p.a == first.a)
          << name << " at " << x;
    }
    // And the rounded corner lies inside the frame: clear at the very corner, solid just
    // past the frame on the middle row.
    EXPECT_EQ(at(image, 1, 1).a, 0) << name;
    EXPECT_EQ(first.a, 255) << name;
  }
}

// The verdict marks are told apart by shape, not only by the colour their images give them: a
// tick and a cross of the same white, whose covered pixels mostly differ.
TEST_F(PicturesTest, TheRightAndWrongMarksDifferInShape) {
  const ArtImage right = *Pictures::paint("mark_right", glyphs);
  const ArtImage wrong = *Pictures::paint("mark_wrong", glyphs);
  // The loop takes its bounds from one image and reads both, so the sizes have to match first.
  ASSERT_EQ(right.width, wrong.width);
  ASSERT_EQ(right.height, wrong.height);
  int inRight = 0, inWrong = 0, inBoth = 0;
  for (int y = 0; y < right.height; ++y)
    for (int x = 0; x < right.width; ++x) {
      // A pixel counts as covered from half opacity up, which settles the soft edges of the
      // strokes one way or the other.
      const bool r = at(right, x, y).a >= 128, w = at(wrong, x, y).a >= 128;
      inRight += r;
      inWrong += w;
      inBoth += r && w;
    }
  // Each is a stroke of a good size: neither blank nor a filled square.
  for (const int area : {inRight, inWrong}) {
    EXPECT_GT(area, right.width * right.height / 10);
    EXPECT_LT(area, right.width * right.height / 2);
  }
  // A tick's long stroke runs close to one of the cross's, so they share a band; beyond it each
  // keeps a good part of its own, and together they overlap less than they differ.
  EXPECT_GT((inRight - inBoth) * 3, inRight) << "a third of the tick is not on the cross";
  // Multiplying by three instead of dividing avoids integer rounding.
  EXPECT_GT((inWrong - inBoth) * 3, inWrong) << "a third of the cross is not on the tick";
  // The right side is what either mark covers. With areas of 2000 and 2400 and 1200 shared that is
  // 3200 against 2400, which passes; with 1500 shared it is 2900 against 3000, which fails.
  EXPECT_LT(inBoth * 2, inRight + inWrong - inBoth) << "they share under half of what they cover";
  // Both strokes are the same white, so colour alone could not tell them apart.
  const auto white = [](Rgba p) { return p.a == 255 && p.r == 255 && p.g == 255 && p.b == 255; };
  EXPECT_GT(count(right, white), 0);
  EXPECT_GT(count(wrong, white), 0);
}

TEST_F(PicturesTest, TheAppIconIsAnOpaqueNavySquareWithACreamWTileInsideEveryMask) {
  ASSERT_TRUE(glyphs.valid()) << "fonts-dejavu-core is a build dependency";
  // The capital's own ink (0x24304a), not the navy ground nor the shadow, both dark too.
  const auto isLetterInk = [](Rgba p) {
    return p.a == 255 && std::abs(p.r - 0x24) < 8 && std::abs(p.g - 0x30) < 8 &&
           std::abs(p.b - 0x4a) < 8;
  };
  for (const int size : {192, 512}) {
    SCOPED_TRACE(size);
    const ArtImage icon = Pictures::appIcon(size, glyphs);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size * size * 4));
    // A home screen shows no transparency: every pixel is opaque. Outside the middle four
    // fifths (what a round mask may cut) there is only the navy ground.
    int clear = 0, offGround = 0, ink = 0, cream = 0, inkOutsideTile = 0;
    const int margin = size / 10;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const Rgba p = at(icon, x, y);
        clear += p.a != 255 ? 1 : 0;
        const bool edge = x < margin || y < margin || x >= size - margin || y >= size - margin;
        if (edge && !(p.r == 0x1b && p.g == 0x1f && p.b == 0x3b)) ++offGround;
        if (isLetterInk(p)) {
          ++ink;
          // The letter is on the face, which spans the middle 54% or so.
          if (std::abs(x - size / 2) > size * 27 / 100 || std::abs(y - size / 2) > size * 27 / 100)
            ++inkOutsideTile;
        }
        cream += p.r > 235 && p.g > 225 && p.b > 190 ? 1 : 0;
      }
    EXPECT_EQ(clear, 0);
    EXPECT_EQ(offGround, 0);
    EXPECT_EQ(inkOutsideTile, 0);
    // The face and the W in proportion to the icon: a blank tile or a missing letter fails.
    EXPECT_GT(cream, size * size / 8);
    EXPECT_GT(ink, size * size / 60);
    // The W is centred: as much ink left of the middle as right.
    int left = 0, right = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const Rgba p = at(icon, x, y);
        if (isLetterInk(p)) (x < size / 2 ? left : right) += 1;
      }
    EXPECT_NEAR(static_cast<double>(left) / (left + right), 0.5, 0.06);
  }
}

TEST_F(PicturesTest, TheSkyIsOpaqueAndDarkensDownwardAndToTheSides) {
  const ArtImage sky = *Pictures::paint("backdrop_sky", glyphs);
  ASSERT_EQ(sky.width, 256);
  ASSERT_EQ(sky.height, 256);
  EXPECT_EQ(count(sky, [](Rgba p) { return p.a == 255; }), sky.width * sky.height);
  auto brightness = [&](int x, int y) {
    const Rgba p = at(sky, x, y);
    return p.r + p.g + p.b;
  };
  const int middle = sky.width / 2;
  for (int y = 8; y < sky.height; y += 8)
    EXPECT_LE(brightness(middle, y), brightness(middle, y - 8)) << "row " << y;
  EXPECT_GT(brightness(middle, 0), brightness(middle, sky.height - 1) + 60);
  EXPECT_GT(brightness(middle, 100), brightness(0, 100)) << "the sides are darker";
  const Rgba top = at(sky, middle, 0);
  EXPECT_GT(top.b, top.r) << "blue";
  // Only the pictures with nothing sharp in them may be stretched without smoothing.
  for (const std::string& name : Pictures::names())
    EXPECT_EQ(Pictures::paint(name, glyphs)->soft,
              name == "backdrop_sky" || name == "backdrop_glow")
        << name;
}

TEST_F(PicturesTest, TheBackdropsShapesAreWhiteOnNothingForTheirTint) {
  ASSERT_TRUE(glyphs.valid()) << "fonts-dejavu-core is a build dependency";
  const ArtImage glow = *Pictures::paint("backdrop_glow", glyphs);
  EXPECT_GT(at(glow, 64, 64).a, 200) << "bright in the middle";
  EXPECT_LT(at(glow, 64, 8).a, at(glow, 64, 40).a) << "fading outward";
  EXPECT_EQ(at(glow, 64, 0).a, 0);
  // Every ghost letter: white wherever it is drawn, its outline at the edge, its capital in the
  // middle, and no two alike.
  std::set<std::vector<std::uint8_t>> seen;
  for (char l = 'A'; l <= 'Z'; ++l) {
    const std::string name = std::string("ghost_") + l;
    const ArtImage ghost = *Pictures::paint(name, glyphs);
    EXPECT_EQ(count(ghost, [](Rgba p) { return p.a > 0 && (p.r < 250 || p.g < 250 || p.b < 250); }),
              0)
        << name;
    EXPECT_GT(at(ghost, 64, 6).a, 200) << name << ": the tile's outline";
    EXPECT_EQ(at(ghost, 64, 20).a, 0) << name << ": hollow inside it";
    EXPECT_GT(count(ghost, [](Rgba p) { return p.a > 128; }), 1500) << name;
    EXPECT_TRUE(seen.insert(ghost.rgba).second) << name << " looks like another letter";
  }
  EXPECT_FALSE(Pictures::paint("ghost_a", glyphs));
  EXPECT_FALSE(Pictures::paint("ghost_AB", glyphs));
  const ArtImage slash = *Pictures::paint("slash", glyphs);
  EXPECT_LT(at(slash, 20, 16).a, at(slash, 230, 16).a) << "a thin tail, a full head";
  EXPECT_GT(at(slash, 230, 16).a, 200);
}

TEST_F(PicturesTest, UnknownNamesAreNotPainted) {
  // The bracket is the character straight after Z in ASCII, so it probes the upper end of the
  // letter range, and Coin shows that case matters.
  for (const char* name : {"", "letter_", "letter_a", "letter_AB", "letter_[", "Coin"})
    EXPECT_FALSE(Pictures::paint(name, glyphs)) << name;
}

}  // namespace
