#include "game/look/backdrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "game/field/machine_pop.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/test_world.h"

namespace {

// Every object of the backdrop: its root and what hangs below it.
std::set<engine::ObjectId> backdropIds(engine::World& world) {
  std::set<engine::ObjectId> ids;
  engine::Object* root = world.findByPath("Backdrop");
  if (!root) return ids;
  std::vector<engine::Object*> open{root};
  while (!open.empty()) {
    engine::Object* o = open.back();
    open.pop_back();
    ids.insert(o->id());
    for (engine::Object* child : o->children()) open.push_back(child);
  }
  return ids;
}

struct BackdropSceneTest : testing_support::GameSceneTest {
  BackdropSceneTest() : GameSceneTest("Start") {}
};

// In every scene and on every shape of screen the sky is the first thing drawn and covers the
// whole screen, and nothing of the backdrop is drawn after anything else of the scene: the
// field's tiles, boxes and blade and every menu lie over it. The field is checked in play,
// with tiles in the air.
TEST_F(BackdropSceneTest, IsDrawnFirstAndCoversTheWholeScreenInEveryScene) {
  struct Case {
    const char* scene;
    engine::Vec2 screen;
  };
  for (const Case& c :
       {Case{"Start", {540, 960}}, Case{"Start", {1080, 1920}}, Case{"Start", {960, 540}},
        Case{"Splash", {540, 960}}, Case{"Book", {540, 960}}, Case{"Settings", {540, 960}},
        Case{"Daily", {540, 960}}, Case{"Intro", {540, 960}}, Case{"Wheel", {540, 960}},
        Case{"Wheel", {720, 960}}}) {
    SCOPED_TRACE(std::string(c.scene) + " at " + std::to_string(c.screen.x) + " x " +
                 std::to_string(c.screen.y));
    game::MachinePop::playNow = std::string(c.scene) == "Start" ? 1 : 0;
    t.w().setScreenSize(c.screen);
    load(c.scene);
    t.runFor(4.5);  // in play, the first tiles are in the air by now
    if (game::MachinePop::playNow == 1) {
      ASSERT_GT(t.w().findAllWithTag("letter").size(), 0u);
    }
    const std::set<engine::ObjectId> backdrop = backdropIds(t.w());
    ASSERT_EQ(backdrop.size(), 1u + 1 + 3 + 5) << "the root, the sky, three glows, five letters";
    const engine::DrawList list = engine::buildDrawList(t.w());
    ASSERT_FALSE(list.items.empty());
    const engine::DrawItem& first = list.items.front();
    EXPECT_EQ(first.source, obj("Backdrop/Sky").id());
    EXPECT_EQ(first.texture, "backdrop_sky");
    EXPECT_LE(first.x, 0);
    EXPECT_LE(first.y, 0);
    EXPECT_GE(first.x + first.w, c.screen.x);
    EXPECT_GE(first.y + first.h, c.screen.y);
    std::size_t lastBackdrop = 0, firstOther = list.items.size(), drawn = 0;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
      if (backdrop.contains(list.items[i].source)) {
        lastBackdrop = i;
        ++drawn;
      } else {
        firstOther = std::min(firstOther, i);
      }
    }
    EXPECT_LT(lastBackdrop, firstOther) << "the backdrop lies behind all the rest";
    EXPECT_GE(drawn, 3u) << "the sky and some of its shapes are in view";
    EXPECT_LE(drawn, 9u) << "a handful of quads";
  }
}

TEST_F(BackdropSceneTest, HasNoColliderOrBodyForTheRulesToMeet) {
  for (const char* scene : {"Start", "Splash", "Book", "Settings", "Daily", "Intro", "Wheel"}) {
    SCOPED_TRACE(scene);
    load(scene);
    const std::set<engine::ObjectId> backdrop = backdropIds(t.w());
    ASSERT_FALSE(backdrop.empty());
    for (engine::ObjectId id : backdrop) {
      const engine::Object* o = t.w().find(id);
      EXPECT_EQ(o->get<engine::Collider>(), nullptr) << o->name();
      EXPECT_EQ(o->get<engine::Body>(), nullptr) << o->name();
    }
  }
}

// A random source that counts what is asked of it.
struct CountingRandom : engine::Random {
  int draws = 0;
  std::int32_t range(std::int32_t a, std::int32_t) override {
    ++draws;
    return a;
  }
  float fraction() override {
    ++draws;
    return 0.5f;
  }
};

// A camera and a backdrop of a sky, one glow and three letters, built by hand on a world whose
// random numbers count their draws.
struct BackdropTest : ::testing::Test {
  testing_support::BasicTestWorld<engine::MemoryStore, CountingRandom> t;
  CountingRandom& random = t.random;
  std::unique_ptr<engine::World>& world = t.world;
  engine::Object* camera = nullptr;

  BackdropTest() {
    camera = &world->createObject("Main Camera");
    camera->setTag("MainCamera");
    camera->setPosition({0, -2, -16});
    camera->add<engine::Camera>().fieldOfView = 75;
    world->awaken(*camera);
  }

  game::Backdrop& make(std::int32_t seed = 1) {
    engine::Object& root = world->createObject("Backdrop");
    auto shape = [&](const char* name, const char* texture) -> engine::Object& {
      engine::Object& o = world->createObject(name, &root);
      o.add<engine::Renderer>().material.texture = texture;
      return o;
    };
    auto& backdrop = root.add<game::Backdrop>();
    backdrop.seed = seed;
    backdrop.sky = shape("Sky", "backdrop_sky");
    backdrop.glows = {shape("Glow", "backdrop_glow")};
    for (const char* name : {"Letter1", "Letter2", "Letter3"})
      backdrop.letters.push_back(shape(name, "ghost_A"));
    world->awaken(root);
    return backdrop;
  }

  std::vector<engine::Object*> shapes(const game::Backdrop& b) {
    std::vector<engine::Object*> out;
    for (const engine::Ref& r : b.glows) out.push_back(r.get());
    for (const engine::Ref& r : b.letters) out.push_back(r.get());
    return out;
  }
  engine::Vec3 onScreen(const engine::Object& o) {
    return camera->require<engine::Camera>().worldToScreen(o.position(), world->screenSize());
  }
};

TEST_F(BackdropTest, DrawsNoRandomNumbersOverMinutesOfFrames) {
  make();
  for (int i = 0; i < 60 * 180; ++i) world->frame(engine::Time::kFixedFrame);
  EXPECT_EQ(random.draws, 0);
}

// Where everything stands is the game clock's alone: the same moment shows the same, whatever
// came before it, in a backdrop made just now as in one that has run for a while.
TEST_F(BackdropTest, TheSameMomentLooksTheSameWhateverCameBefore) {
  game::Backdrop& old = make(4);
  for (double s = 0; s < 30; s += 0.7) old.place(s);
  old.place(12.5);
  game::Backdrop& fresh = make(4);
  fresh.place(12.5);
  const auto a = shapes(old), b = shapes(fresh);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->position(), b[i]->position()) << i;
    EXPECT_EQ(a[i]->localScale(), b[i]->localScale()) << i;
    EXPECT_EQ(a[i]->require<engine::Renderer>().material.texture,
              b[i]->require<engine::Renderer>().material.texture)
        << i;
  }
  game::Backdrop& other = make(5);
  other.place(12.5);
  EXPECT_NE(shapes(other)[1]->position(), a[1]->position()) << "another seed, another sky";
}

// The shapes rise up the screen, the far ones slower than the near ones, stay behind the
// field (beyond nearDistance) and in the sky's front (before skyDistance), and a letter shows a
// new capital as it comes round again.
TEST_F(BackdropTest, ShapesRiseAtTheirDepthsAndLettersComeRoundAnew) {
  game::Backdrop& backdrop = make(2);
  const auto all = shapes(backdrop);
  std::vector<std::set<std::string>> capitals(all.size());
  int rising = 0, comingRound = 0;
  backdrop.place(0);
  std::vector<engine::Vec3> before;
  for (engine::Object* o : all) before.push_back(onScreen(*o));
  for (double s = 0.1; s < 1500; s += 0.1) {
    backdrop.place(s);
    for (std::size_t i = 0; i < all.size(); ++i) {
      const engine::Vec3 after = onScreen(*all[i]);
      EXPECT_GE(after.z, backdrop.nearDistance - 0.01f);
      EXPECT_LT(after.z, backdrop.skyDistance);
      capitals[i].insert(all[i]->require<engine::Renderer>().material.texture);
      if (after.y > before[i].y) {
        ++rising;
      } else {
        // Only coming round moves a shape down: from above the screen to below it.
        EXPECT_GT(before[i].y, 960) << i << " at " << s;
        EXPECT_LT(after.y, 0) << i << " at " << s;
        ++comingRound;
      }
      before[i] = after;
    }
  }
  EXPECT_GT(rising, 50000);
  EXPECT_GT(comingRound, 20);
  EXPECT_EQ(capitals[0], (std::set<std::string>{"backdrop_glow"})) << "a glow stays a glow";
  for (std::size_t i = 1; i < all.size(); ++i) {
    EXPECT_GE(capitals[i].size(), 5u) << "letter " << i;
    for (const std::string& c : capitals[i]) EXPECT_TRUE(c.starts_with("ghost_")) << c;
  }
  // Parallax: between two moments a tenth of a second apart, the far letter moves fewer
  // pixels than the near one.
  backdrop.place(100);
  std::vector<std::pair<float, float>> depthAndStep;
  for (std::size_t i = 1; i < all.size(); ++i) depthAndStep.push_back({onScreen(*all[i]).z, 0});
  backdrop.place(100.1);
  for (std::size_t i = 1; i < all.size(); ++i) depthAndStep[i - 1].second = onScreen(*all[i]).y;
  backdrop.place(100);
  for (std::size_t i = 1; i < all.size(); ++i) depthAndStep[i - 1].second -= onScreen(*all[i]).y;
  std::sort(depthAndStep.begin(), depthAndStep.end());
  for (std::size_t i = 1; i < depthAndStep.size(); ++i)
    EXPECT_GT(depthAndStep[i - 1].second, depthAndStep[i].second)
        << "at depth " << depthAndStep[i - 1].first << " and " << depthAndStep[i].first;
}

TEST_F(BackdropTest, WithoutAMainCameraNothingMoves) {
  game::Backdrop& backdrop = make();
  backdrop.place(3);
  const engine::Vec3 before = backdrop.sky->position();
  camera->setActive(false);
  backdrop.place(9);
  EXPECT_EQ(backdrop.sky->position(), before);
}

}  // namespace
