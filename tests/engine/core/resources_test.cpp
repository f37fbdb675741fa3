/*
 * Writes files with awkward contents to a temporary folder and checks that Resources returns their
 * exact bytes by relative name, nothing for a missing name, and a kept copy after deletion.
 */
#include "engine/core/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A resource is the file's bytes exactly, whatever they are, read once.
TEST(Resources, ATextIsTheFilesBytesExactly) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("wordslice-res-" + std::to_string(getpid()));
  fs::create_directories(root / "scenes");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"lines", "cat\r\ndog\rfish\n"},
      {"binary", std::string("a\0b\xff\xfe", 5)},
      {"scenes/Big.json", std::string(300000, 'x') + "end"},
  };
  // Each stream is a temporary that closes at the end of its statement, so the bytes are written
  // out before any are read.
  for (const Case& c : cases) std::ofstream(root / c.name, std::ios::binary) << c.bytes;
  engine::Resources resources(root);
  for (const Case& c : cases) {
    const auto text = resources.text(c.name);
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(std::string(*text), c.bytes) << c.name;
  }
  EXPECT_FALSE(resources.text("missing").has_value());
  fs::remove(root / "lines");
  EXPECT_EQ(std::string(*resources.text("lines")), "cat\r\ndog\rfish\n") << "kept once read";
  fs::remove_all(root);
}

}  // namespace
