#include "frontend/textures.h"

#include <gtest/gtest.h>

#include "tests/frontend/frontend_fixture.h"

namespace {

using frontend::Image;
using frontend::Textures;

engine::ArtImage solid(std::string name, int w, int h, std::uint8_t r, std::uint8_t g,
                       std::uint8_t b) {
  engine::ArtImage image{std::move(name), w, h, {}, {}, false, {}};
  for (int i = 0; i < w * h; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
  return image;
}

struct TexturesTest : frontend_testing::DisplayTest {};

// The front end has no pictures of its own: what it can draw is exactly the set it is given.
TEST_F(TexturesTest, TexturesAreTheArtSetsImagesAndNothingElse) {
  engine::ArtSet art;
  art.images.push_back(solid("red", 64, 64, 255, 0, 0));
  art.images.push_back(solid("tiny", 4, 4, 0, 255, 0));
  engine::ArtImage broken = solid("broken", 8, 8, 0, 0, 255);
  broken.rgba.resize(10);  // not 8 * 8 * 4 bytes
  art.images.push_back(broken);

  auto display = open(540, 960, &art);
  const Textures& textures = display.textures();
  EXPECT_EQ(textures.size(), 2u);
  ASSERT_NE(textures.find("red"), nullptr);
  ASSERT_NE(textures.find("tiny"), nullptr) << "a small picture is kept at its own size";
  EXPECT_EQ(textures.find("broken"), nullptr);
  EXPECT_EQ(textures.find("letter_A"), nullptr) << "no art but the set's";
  int lines = 0;
  for (const auto& line : log.lines()) lines += line.find("broken") != std::string::npos;
  EXPECT_EQ(lines, 1);

  // Half and quarter copies for small draws (the smallest at least as large as the draw);
  // the full size for large ones.
  SDL_Texture* full = textures.find("red");
  EXPECT_EQ(textures.find("red", 0), full);
  EXPECT_EQ(textures.find("red", 100), full);
  EXPECT_EQ(textures.find("red", 40), full);
  SDL_Texture* half = textures.find("red", 30);
  SDL_Texture* quarter = textures.find("red", 5);
  EXPECT_NE(half, full);
  EXPECT_NE(quarter, full);
  EXPECT_NE(quarter, half);
  EXPECT_EQ(textures.find("red", 32), half);
  EXPECT_EQ(textures.find("tiny", 1), textures.find("tiny")) << "too small to halve";

  auto l = list();
  l.items.push_back(frontend_testing::quad(100, 100, 100, 100, {1, 1, 1, 1}, "red"));
  display.paint(l);
  EXPECT_TRUE(frontend_testing::near(display.capture().at(150, 810), 255, 0, 0));
}

// A picture left for later is painted the first time a painter looks it up, once, and then is
// a texture like the others; one whose painter gives the wrong bytes is logged once and draws
// plain, without being painted again at every frame.
TEST_F(TexturesTest, APictureLeftForLaterIsPaintedAtItsFirstLookUpOnly) {
  int greenPainted = 0, brokenPainted = 0;
  engine::ArtSet art;
  art.images.push_back(solid("red", 32, 32, 255, 0, 0));
  engine::ArtImage green{"green", 32, 32, {}, {}, false, [&] {
                           ++greenPainted;
                           return solid("", 32, 32, 0, 255, 0).rgba;
                         }};
  art.images.push_back(green);
  engine::ArtImage broken{"broken", 32, 32, {}, {}, false, [&] {
                            ++brokenPainted;
                            return std::vector<std::uint8_t>(7, 0);
                          }};
  art.images.push_back(broken);

  auto display = open(540, 960, &art);
  const Textures& textures = display.textures();
  EXPECT_EQ(greenPainted, 0) << "nothing painted before it is drawn";
  EXPECT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures.waiting(), 2u);

  auto l = list();
  l.items.push_back(frontend_testing::quad(0, 0, 100, 100, {1, 1, 1, 1}, "green"));
  l.items.push_back(frontend_testing::quad(200, 0, 100, 100, {0, 0, 1, 1}, "broken"));
  display.paint(l);
  display.paint(l);
  EXPECT_EQ(greenPainted, 1);
  EXPECT_EQ(brokenPainted, 1);
  EXPECT_EQ(textures.waiting(), 0u);
  EXPECT_EQ(textures.size(), 2u);
  const Image shown = display.capture();
  EXPECT_TRUE(frontend_testing::near(shown.at(50, 910), 0, 255, 0));
  EXPECT_TRUE(frontend_testing::near(shown.at(250, 910), 0, 0, 255)) << "plain, in its colour";
  EXPECT_NE(textures.find("green", 10), textures.find("green")) << "its smaller copies too";
  int lines = 0;
  for (const auto& line : log.lines())
    lines += line.starts_with("Textures:") && line.find("broken") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(TexturesTest, WithoutArtEveryQuadIsPlain) {
  auto display = open(540, 960, nullptr);
  EXPECT_EQ(display.textures().size(), 0u);
  auto l = list();
  l.items.push_back(frontend_testing::quad(100, 100, 100, 100, {0, 0, 1, 1}, "letter_A"));
  display.paint(l);
  EXPECT_TRUE(frontend_testing::near(display.capture().at(150, 810), 0, 0, 255));
}

TEST(TexturesHalved, EachPixelIsTheCoverWeightedMeanOfFour) {
  engine::ArtImage art{"checks", 4, 2, {}, {}, false, {}};
  // Top-left block: two opaque white, two clear (whatever colour): white at half cover.
  // Top-right block: opaque red and opaque blue, twice each: purple, opaque.
  const std::uint8_t rows[2][16] = {
      {255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255},
      {0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255},
  };
  for (const auto& row : rows) art.rgba.insert(art.rgba.end(), std::begin(row), std::end(row));
  const Image half = Textures::halved(Textures::toImage(art));
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.at(0, 0), (Image::Pixel{255, 255, 255, 128}));
  EXPECT_EQ(half.at(1, 0), (Image::Pixel{128, 0, 128, 255}));
}

}  // namespace
