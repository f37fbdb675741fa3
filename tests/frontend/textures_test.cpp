#include "frontend/textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "frontend/fonts.h"

namespace {

using frontend::Image;
using frontend::Textures;

struct TexturesTest : ::testing::Test {
  engine::Log log;
  frontend::Fonts fonts{log};

  TexturesTest() { log.setEcho(false); }

  static int count(const Image& image, bool (*test)(Image::Pixel)) {
    return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(), test));
  }
};

TEST_F(TexturesTest, ListNamesEveryLetterAndTheSharedTextures) {
  const auto& names = Textures::names();
  const std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (const char* name :
       {"letter_A", "letter_M", "letter_Z", "tile_half", "coin", "box", "blade", "button"})
    EXPECT_EQ(unique.count(name), 1u) << name;
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.starts_with("letter_"); }),
            26);
}

TEST_F(TexturesTest, EveryTextureHasAShapeWithClearCorners) {
  for (const std::string& name : Textures::names()) {
    const std::optional<Image> image = Textures::paint(name, fonts);
    ASSERT_TRUE(image) << name;
    ASSERT_GT(image->width, 0) << name;
    EXPECT_EQ(image->at(0, 0).a, 0) << name << ": rounded or round, so the corner is clear";
    EXPECT_EQ(image->at(image->width - 1, image->height - 1).a, 0) << name;
    EXPECT_EQ(image->at(image->width / 2, image->height / 2).a, 255) << name;
  }
}

TEST_F(TexturesTest, LettersAreDarkCapitalsOnALightFace) {
  ASSERT_TRUE(fonts.available()) << "fonts-dejavu-core is a build dependency";
  std::set<std::vector<bool>> shapes;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const Image image = *Textures::paint(std::string("letter_") + letter, fonts);
    const int ink =
        count(image, [](Image::Pixel p) { return p.a == 255 && p.r + p.g + p.b < 200; });
    const int face =
        count(image, [](Image::Pixel p) { return p.r > 235 && p.g > 225 && p.b > 190; });
    EXPECT_GT(ink, 600) << letter;
    EXPECT_GT(face, 4000) << letter;
    std::vector<bool> shape;
    for (const auto& p : image.pixels) shape.push_back(p.r + p.g + p.b < 200);
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes.size(), 26u) << "every letter looks different";

  const Image blank = *Textures::paint("tile_blank", fonts);
  EXPECT_EQ(count(blank, [](Image::Pixel p) { return p.a == 255 && p.r + p.g + p.b < 200; }), 0);
}

TEST_F(TexturesTest, CoinIsGoldAndTheHalfIsWhiteEnoughToTint) {
  const Image coin = *Textures::paint("coin", fonts);
  const auto c = coin.at(coin.width / 2 + 10, coin.height / 2 + 10);
  EXPECT_GT(c.r, 200);
  EXPECT_GT(c.r, c.g);
  EXPECT_GT(c.g, c.b + 60) << "gold, not yellow-white";

  const Image half = *Textures::paint("tile_half", fonts);
  const auto h = half.at(half.width / 2, half.height / 2);
  EXPECT_GT(std::min({h.r, h.g, h.b}), 200);
  EXPECT_EQ(half.at(half.width / 2, 2).a, 0) << "the torn edge is at the top";
}

TEST_F(TexturesTest, UnknownNamesAreNotPainted) {
  for (const char* name : {"", "letter_", "letter_a", "letter_AB", "letter_[", "Coin"})
    EXPECT_FALSE(Textures::paint(name, fonts)) << name;
}

}  // namespace
