/*
 * Round-trips a small picture through a PNG file and checks that loading and saving report failure
 * on paths that cannot be used.
 */
#include "frontend/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace {

TEST(ImageTest, PngKeepsEveryPixelAndItsAlpha) {
  frontend::Image image;
  image.width = 3;
  image.height = 2;
  image.pixels = {{255, 0, 0, 255},  {0, 255, 0, 255}, {0, 0, 255, 255},
                  {10, 20, 30, 128}, {0, 0, 0, 0},     {255, 255, 255, 255}};
  // The process id keeps test processes running side by side off each other's file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("wordslice_image_" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(image.savePng(path.string()));
  const auto back = frontend::Image::load(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  // Column 2 of row 0 is the third pixel stored, and column 0 of row 1 the fourth.
  EXPECT_EQ(back->at(2, 0), (frontend::Image::Pixel{0, 0, 255, 255})) << "rows from the top";
  EXPECT_EQ(back->at(0, 1), (frontend::Image::Pixel{10, 20, 30, 128}));
  EXPECT_EQ(back->pixels, image.pixels);
}

TEST(ImageTest, UnreadableOrUnwritablePathsFail) {
  EXPECT_FALSE(frontend::Image::load("/no/such/file.png"));
  frontend::Image image;
  // One pixel for a 1x1 picture, so only the missing folder can make the save fail.
  image.width = image.height = 1;
  image.pixels.resize(1);
  std::string error;
  EXPECT_FALSE(image.savePng("/no/such/folder/out.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
