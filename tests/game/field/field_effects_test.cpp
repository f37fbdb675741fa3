#include "game/field/field_effects.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "game/state/keys.h"
#include "tests/game/field/field_fixture.h"

namespace {

using field_test::FieldTest;
namespace keys = game::keys;

struct EffectsTest : FieldTest {
  void SetUp() override {
    game::MachinePop::playNow = 1;
    t.store.setInt(keys::kFirstTime, 1);
    t.store.setInt(keys::kGuideSeen, 1);
    t.store.setInt(keys::kBox, 500);
    t.store.setInt(keys::kCoins, 10);
    load();
  }
  game::FieldEffects& effects() { return obj("Canvas/Effects").require<game::FieldEffects>(); }
  engine::Camera& camera() { return *engine::mainCamera(t.w()); }
  void send(const std::string& letters) {
    obj("Canvas/Hud/Word").require<engine::Text>().setText(letters);
    machine().wordify();
  }
  void seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60) + 1; ++i) t.frame();
  }
  // The centre of a UI element's rect on the screen.
  engine::Vec2 centre(const std::string& path) {
    const engine::ScreenRect r = t.w().ui().screenRect(obj(path));
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
};

float distance(engine::Vec2 a, engine::Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// A long new word: its points rise from the word and go, the field's painting shakes and
// settles, and the camera the blade's rays start from never moves.
TEST_F(EffectsTest, ALongNewWordShakesThePaintingAndNotTheCamera) {
  const engine::Vec2 screen = t.w().screenSize();
  const engine::Ray before = camera().screenPointToRay({270, 480}, screen);
  send("VERSO");
  EXPECT_EQ(stored(keys::kBestScore), 50);
  EXPECT_EQ(label("Canvas/Effects/Points"), "+50");
  EXPECT_EQ(label("Canvas/RightMark/Word"), "VERSO");
  t.frame();
  t.frame();
  EXPECT_TRUE(obj("Canvas/Effects/Points").activeInHierarchy());
  const engine::Vec2 shake = camera().paintOffset;
  EXPECT_GT(std::hypot(shake.x, shake.y), 0.5f);
  EXPECT_LT(std::hypot(shake.x, shake.y), 12.0f) << "a light shake";
  const engine::Ray during = camera().screenPointToRay({270, 480}, screen);
  EXPECT_EQ(during.direction, before.direction);
  EXPECT_EQ(camera().object().position(), engine::Vec3(0, -2, -16));

  // The field is painted shifted, the UI is not.
  const engine::DrawList shaken = engine::buildDrawList(t.w());
  camera().paintOffset = {};
  const engine::DrawList still = engine::buildDrawList(t.w());
  camera().paintOffset = shake;
  const engine::ObjectId box = obj("CatchLeft").id(), coins = obj("Canvas/Hud/Coins").id();
  auto itemOf = [](const engine::DrawList& list, engine::ObjectId id) {
    for (const engine::DrawItem& item : list.items)
      if (item.source == id) return item;
    ADD_FAILURE() << "nothing drawn for object " << id;
    return engine::DrawItem{};
  };
  EXPECT_FLOAT_EQ(itemOf(shaken, box).corners[0].x, itemOf(still, box).corners[0].x + shake.x);
  EXPECT_FLOAT_EQ(itemOf(shaken, box).corners[0].y, itemOf(still, box).corners[0].y + shake.y);
  EXPECT_EQ(itemOf(shaken, coins).x, itemOf(still, coins).x);

  // A rising label, fading out.
  const float y0 = centre("Canvas/Effects/Points").y;
  seconds(0.5);
  EXPECT_GT(centre("Canvas/Effects/Points").y, y0);
  seconds(game::FieldEffects::kRiseSeconds);
  EXPECT_FALSE(obj("Canvas/Effects/Points").activeInHierarchy());
  EXPECT_EQ(camera().paintOffset, engine::Vec2{});
}

// Only new words rise, only long ones shake; the judged word shows by its mark either way.
TEST_F(EffectsTest, EachVerdictShowsItsWordAndOnlyLongNewWordsShake) {
  struct Case {
    const char* letters;
    bool rises, shakes;
  };
  const Case cases[] = {
      {"SO", true, false},     // new, short
      {"SO", false, false},    // had it
      {"XQZV", false, false},  // not a word
      {"TONES", true, true},   // new, long
      {"", false, false},      // nothing cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    seconds(game::FieldEffects::kRiseSeconds);
    send(c.letters);
    EXPECT_EQ(label("Canvas/RightMark/Word"), c.letters);
    EXPECT_EQ(label("Canvas/WrongMark/Word"), c.letters);
    t.frame();
    EXPECT_EQ(obj("Canvas/Effects/Points").activeInHierarchy(), c.rises);
    EXPECT_EQ(camera().paintOffset != engine::Vec2{}, c.shakes);
  }
}

// A caught coin's picture flies from the tile to the HUD's count, which shows the store's
// coins once it lands; more coins than pictures still all land.
TEST_F(EffectsTest, ACaughtCoinFliesToTheHudCountWhichThenShowsTheStoresCoins) {
  EXPECT_EQ(label("Canvas/Hud/Coins"), "Coins: 10");
  t.store.setInt(keys::kCoins, 1233);
  effects().tileCut({0, 2, 0}, true);
  t.frame();
  const engine::Vec2 target = centre("Canvas/Hud/Coins");
  const float start = distance(centre("Canvas/Effects/Coin0"), target);
  EXPECT_TRUE(obj("Canvas/Effects/Coin0").activeInHierarchy());
  EXPECT_TRUE(obj("Canvas/Effects/Spark0").activeInHierarchy());
  seconds(game::FieldEffects::kCoinSeconds / 2);
  EXPECT_LT(distance(centre("Canvas/Effects/Coin0"), target), start);
  EXPECT_EQ(label("Canvas/Hud/Coins"), "Coins: 10") << "not before it lands";
  seconds(game::FieldEffects::kCoinSeconds / 2);
  EXPECT_FALSE(obj("Canvas/Effects/Coin0").activeInHierarchy());
  EXPECT_FALSE(obj("Canvas/Effects/Spark0").activeInHierarchy()) << "the burst is short";
  EXPECT_EQ(label("Canvas/Hud/Coins"), "Coins: 1,233");

  for (int i = 0; i < 4; ++i) {
    t.store.setInt(keys::kCoins, 2000 + i);
    effects().tileCut({static_cast<float>(i), 2, 0}, true);
    t.frame();
  }
  seconds(game::FieldEffects::kCoinSeconds);
  EXPECT_EQ(label("Canvas/Hud/Coins"), "Coins: 2,003");
  for (const char* coin : {"Canvas/Effects/Coin0", "Canvas/Effects/Coin1", "Canvas/Effects/Coin2"})
    EXPECT_FALSE(obj(coin).activeInHierarchy()) << coin;
}

// The effects draw nothing from the game's random numbers and stand still while paused.
TEST_F(EffectsTest, EffectsDrawNoRandomNumbersAndWaitWhilePaused) {
  game::MachinePop::playNow = 0;
  load();  // the menu: nothing is launched
  t.random.pushInt(3);
  send("VERSO");
  effects().tileCut({1, 2, 0}, true);
  machine().Pause();
  t.frame();
  const engine::Vec2 coin = centre("Canvas/Effects/Coin0");
  seconds(2);
  EXPECT_EQ(centre("Canvas/Effects/Coin0"), coin);
  EXPECT_TRUE(obj("Canvas/Effects/Points").activeInHierarchy());
  machine().Resume();
  seconds(game::FieldEffects::kRiseSeconds);
  EXPECT_FALSE(obj("Canvas/Effects/Coin0").activeInHierarchy());
  EXPECT_EQ(t.random.pendingInts(), 1u);
}

}  // namespace
