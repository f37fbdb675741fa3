// The web build's tool (web/web.cmake), run by node: draws the page's home-screen icons
// (game::Pictures::appIcon) into the site folder. make_icons FONT FOLDER SIZE... writes
// FOLDER/icon-SIZE.png for each size, drawn with the letters' font the page uses.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/art/glyphs.h"
#include "game/art/pictures.h"

// stb_image_write is C written for size, not for our warnings: its implementation lives in
// this program only, and its warnings stay here.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma clang diagnostic pop

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icons FONT FOLDER SIZE...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> font((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  const game::Glyphs glyphs(font);
  if (!glyphs.valid()) {
    std::fprintf(stderr, "make_icons: %s is not a font\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "make_icons: %s is not a size from 16 to 1024\n", argv[i]);
      return 2;
    }
    const engine::ArtImage icon = game::Pictures::appIcon(size, glyphs);
    const std::string path = std::string(argv[2]) + "/icon-" + std::to_string(size) + ".png";
    if (!stbi_write_png(path.c_str(), icon.width, icon.height, 4, icon.rgba.data(),
                        icon.width * 4)) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
