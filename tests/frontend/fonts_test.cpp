/*
 * Checks that a font file which cannot be read is skipped in favour of another, and that fonts are
 * kept per size.
 */
#include "frontend/fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct FontsTest : ::testing::Test {
  engine::Log log;
  // The process id keeps test processes running at the same time from deleting each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("wordslice_fonts_" + std::to_string(getpid()));

  FontsTest() {
    log.setEcho(false);
    fs::create_directories(dir / "fonts");
  }
  ~FontsTest() override { fs::remove_all(dir); }
  fs::path notAFont() {
    const fs::path p = dir / "fonts" / "broken.ttf";
    std::ofstream(p) << "this is not a font";
    return p;
  }
};

TEST_F(FontsTest, MissingOrBrokenFilesArePassedOver) {
  frontend::Fonts fonts(log, notAFont().string(), dir);
  ASSERT_TRUE(fonts.available());
  EXPECT_NE(fonts.path(), notAFont().string());
  EXPECT_NE(fonts.at(40), nullptr);
  EXPECT_EQ(fonts.at(40), fonts.at(40)) << "one font per size, kept";
  EXPECT_NE(fonts.at(0), nullptr) << "sizes are clamped, not refused";
  EXPECT_NE(fonts.at(100000), nullptr);
}

}  // namespace
