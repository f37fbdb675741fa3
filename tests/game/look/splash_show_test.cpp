#include "game/look/splash_show.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "tests/support/game_scene_test.h"

namespace {

// The real splash: its tiles, as the scene lays them out, and what the show makes of them.
struct SplashShowTest : testing_support::GameSceneTest {
  struct Tile {
    engine::Object* object;
    engine::Vec2 restMin, restMax;
  };
  std::vector<Tile> tiles;
  float titleSize = 0;
  double start = 0;  // the game clock at the show's start step

  SplashShowTest() : GameSceneTest("Splash") {
    t.w().loadSceneNow("Splash");
    for (engine::Object* o : obj("Canvas/TitleTiles").children()) {
      if (!o->get<engine::Image>() || o->name() == "Slash") continue;
      const auto& r = o->require<engine::Rect>();
      tiles.push_back({o, r.offsetMin, r.offsetMax});
    }
    titleSize = obj("Canvas/Title").require<engine::Text>().fontSize;
    t.frame();  // the show's start step
    start = t.w().time().now();
  }

  static float alpha(engine::Object& o) {
    if (auto* image = o.get<engine::Image>()) return image->color.a;
    return o.require<engine::Text>().color.a;
  }
  std::string spelled() {
    std::string word;
    for (const Tile& tile : tiles)
      word += tile.object->require<engine::Image>().texture.substr(std::string("letter_").size());
    return word;
  }
  // Runs frames up to `seconds` after the show's start.
  void until(double seconds) {
    while (t.w().time().now() - start < seconds - 1e-9) t.frame();
  }
};

TEST_F(SplashShowTest, TheTilesDropInOneAfterAnotherAndComeToRestInARow) {
  ASSERT_EQ(spelled(), "WORDSLICE");
  EXPECT_EQ(alpha(obj("Canvas/Title")), 0) << "the name waits for the cut";
  EXPECT_EQ(alpha(obj("Canvas/Tagline")), 0);
  EXPECT_EQ(alpha(obj("Canvas/TitleTiles/Slash")), 0);
  for (const Tile& tile : tiles)
    EXPECT_GT(tile.object->require<engine::Rect>().offsetMin.y, tile.restMin.y + 300)
        << tile.object->name() << " starts high above its place";

  until(0.3);
  // The first tiles are lower than the last ones: they fall one after another.
  EXPECT_LT(tiles.front().object->require<engine::Rect>().offsetMin.y,
            tiles.back().object->require<engine::Rect>().offsetMin.y);

  until(game::SplashShow::kSweepStart);  // every tile has landed, none is cut yet
  for (const Tile& tile : tiles) {
    SCOPED_TRACE(tile.object->name());
    const auto& r = tile.object->require<engine::Rect>();
    EXPECT_EQ(r.offsetMin, tile.restMin);
    EXPECT_EQ(r.offsetMax, tile.restMax);
    EXPECT_EQ(alpha(*tile.object), 1);
  }
}

TEST_F(SplashShowTest, TheBladeCutsTheRowLeftToRightAndTheNameAppears) {
  until(game::SplashShow::kSweepStart + game::SplashShow::kSweep / 2);
  const auto& slash = obj("Canvas/TitleTiles/Slash").require<engine::Rect>();
  EXPECT_EQ(alpha(obj("Canvas/TitleTiles/Slash")), 1);
  const float head = slash.offsetMax.x;
  // The tiles the head has passed are falling away, the others still stand.
  int cut = 0, standing = 0;
  for (const Tile& tile : tiles) {
    const float middle = (tile.restMin.x + tile.restMax.x) / 2;
    const float y = tile.object->require<engine::Rect>().offsetMin.y;
    if (middle < head - 20) {
      EXPECT_LT(y, tile.restMin.y) << tile.object->name();
      ++cut;
    } else if (middle > head + 20) {
      EXPECT_EQ(y, tile.restMin.y) << tile.object->name();
      ++standing;
    }
  }
  EXPECT_GT(cut, 0);
  EXPECT_GT(standing, 0);

  until(1.9);
  for (const Tile& tile : tiles) EXPECT_EQ(alpha(*tile.object), 0) << tile.object->name();
  EXPECT_EQ(alpha(obj("Canvas/TitleTiles/Slash")), 0);
  const auto& title = obj("Canvas/Title").require<engine::Text>();
  EXPECT_EQ(title.text, "wordslice");
  EXPECT_EQ(title.color.a, 1);
  EXPECT_FLOAT_EQ(title.fontSize, titleSize);
  EXPECT_EQ(alpha(obj("Canvas/Tagline")), 1);
  EXPECT_EQ(t.w().sceneName(), "Splash") << "the show fits inside the splash's wait";
}

}  // namespace
