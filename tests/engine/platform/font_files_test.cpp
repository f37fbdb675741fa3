/*
 * Checks the two halves of finding a font: fontCandidates puts possible paths in order, and
 * readFirstFont returns the bytes of the first path whose contents a caller's test accepts. The
 * fixture gives each test real files in a temporary folder, removed again at the end.
 */
#include "engine/platform/font_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FontFilesTest : ::testing::Test {
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("wordslice_font_files_" + std::to_string(getpid()));

  FontFilesTest() {
    fs::create_directories(dir / "assets" / "fonts");
    fs::create_directories(dir / "system");
  }
  ~FontFilesTest() override { fs::remove_all(dir); }
  std::string file(const fs::path& relative, std::string_view contents) {
    // The temporary stream is closed at the end of this statement, so the contents are written
    // before the path is returned.
    std::ofstream(dir / relative, std::ios::binary) << contents;
    return (dir / relative).string();
  }
};

TEST_F(FontFilesTest, GivenPathThenShippedFontsByNameThenTheSystemsPlaces) {
  // b is created before a, yet a is expected first: the order comes from the names, not from
  // creation.
  const std::string b = file("assets/fonts/b.ttf", "FONT b");
  const std::string a = file("assets/fonts/a.ttf", "FONT a");
  file("assets/fonts/c.otf", "FONT c");  // only .ttf files are shipped fonts
  // These paths need not exist, as candidates are listed without being opened.
  const std::vector<std::string_view> system = {"/sys/one.ttf", "/sys/two.ttf"};
  const std::string assets = (dir / "assets").string();

  struct Case {
    std::string preferred, assets;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"/given.ttf", assets, {"/given.ttf", a, b, "/sys/one.ttf", "/sys/two.ttf"}},
      {"", assets, {a, b, "/sys/one.ttf", "/sys/two.ttf"}},
      {"/given.ttf", "", {"/given.ttf", "/sys/one.ttf", "/sys/two.ttf"}},
      {"", (dir / "no_such_folder").string(), {"/sys/one.ttf", "/sys/two.ttf"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine::fontCandidates(c.preferred, c.assets, system), c.expected)
        << "preferred \"" << c.preferred << "\", assets \"" << c.assets << "\"";
  EXPECT_EQ(engine::fontCandidates("", "").front(), engine::systemFontFiles().front())
      << "nothing given, no assets";
}

TEST_F(FontFilesTest, TheFirstFileThatIsAFontIsRead) {
  const auto isFont = [](std::span<const std::uint8_t> bytes) {
    // The size is checked first so that a file shorter than four bytes is never read past its end.
    return bytes.size() >= 4 &&
           std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) == "FONT";
  };
  const std::string missing = (dir / "system" / "missing.ttf").string();
  const std::string broken = file("system/broken.ttf", "not a font");
  const std::string first = file("system/first.ttf", "FONT first");
  const std::string second = file("system/second.ttf", "FONT second");

  // A missing file, a folder and a file that is no font are each passed over; the search then
  // stops at the first match.
  const std::vector<std::uint8_t> bytes =
      engine::readFirstFont({missing, (dir / "system").string(), broken, first, second}, isFont);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "FONT first");
  EXPECT_TRUE(engine::readFirstFont({missing, broken}, isFont).empty());
}

}  // namespace
