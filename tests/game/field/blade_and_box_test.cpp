/*
 * Drives the blade and a catching box in the real play scene. The blade tests feed pointer events
 * at projected world points, run frames and read where the blade went; the swipe test carries on
 * to the word that the cut tiles spell. The catch tests call the box's trigger handler directly,
 * so no physics contact has to be arranged.
 */
#include <gtest/gtest.h>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/field/box.h"
#include "game/field/cutter.h"
#include "game/field/letter_tile.h"
#include "game/state/keys.h"
#include "tests/game/field/field_fixture.h"

namespace {

using field_test::FieldTest;

struct BladeTest : FieldTest {
  void SetUp() override {
    t.store.setInt(game::keys::kGuideSeen, 1);  // past the first-run guide, which covers the field
    load();
    // Out of the way, as in play: pressing a menu button switches the blade off.
    obj("Canvas/PlayMenu").setActive(false);
  }
  engine::Object& blade() { return obj("Blade"); }
  game::Cutter& cutter() { return blade().require<game::Cutter>(); }
  // The screen point under a world point on the field.
  engine::Vec2 screenOf(engine::Vec3 world) {
    const engine::Vec3 s = engine::mainCamera(t.w())->worldToScreen(world, t.w().screenSize());
    return {s.x, s.y};
  }
};

TEST_F(BladeTest, FollowsThePointerOntoTheScreenSurfaceWhileHeld) {
  t.w().input().pointerDown(screenOf({2, 1, 0}));
  t.frame();
  const engine::Vec3 p = blade().position();
  EXPECT_NEAR(p.x, 2, 0.01);
  EXPECT_NEAR(p.y, 1, 0.01);
  EXPECT_NEAR(p.z, 0, 0.01);
  t.w().input().pointerUp(screenOf({2, 1, 0}));
  t.frame();
  t.w().input().pointerMove(screenOf({-3, -3, 0}));
  t.frame();
  EXPECT_NEAR(blade().position().x, 2, 0.01) << "pointer up: the blade stays";
}

TEST_F(BladeTest, ReachesTwentyUnitsOnly) {
  // The surface is 16 units from the camera; moved back to 25 it is out of reach.
  obj("Screen").setPosition({0, 0, 9.25f});
  const engine::Vec3 before = blade().position();
  // The same point that moves the blade in the test above, so the distance of the surface is the
  // one difference.
  t.w().input().pointerDown(screenOf({2, 1, 0}));
  t.frame();
  EXPECT_EQ(blade().position(), before);
}

TEST_F(BladeTest, PressingAButtonDoesNotSlice) {
  obj("Canvas/PlayMenu").setActive(true);
  const engine::ScreenRect play = t.w().ui().screenRect(obj("Canvas/PlayMenu/PlayButton"));
  const engine::Vec3 before = blade().position();
  t.w().input().pointerDown({play.x + play.w / 2, play.y + play.h / 2});
  t.frames(2);
  EXPECT_EQ(blade().position(), before);
  // The press on the button holds this at 0, and the release below sets it back to 1, so a swipe
  // can follow.
  EXPECT_EQ(cutter().allowedToCut, 0);
  t.w().input().pointerUp({play.x + play.w / 2, play.y + play.h / 2});
  t.frame();
  EXPECT_EQ(cutter().allowedToCut, 1);
}

TEST_F(BladeTest, CuttingCanBeSwitchedOffAndOn) {
  const engine::Vec3 before = blade().position();
  cutter().NoallowCutting();
  t.w().input().pointerDown(screenOf({1, 1, 0}));
  t.frame();
  EXPECT_EQ(blade().position(), before);
  cutter().allowCutting();
  // The pointer is still held from before, so the blade moves in the next frame without a new
  // press.
  t.frame();
  EXPECT_NEAR(blade().position().x, 1, 0.01);
  cutter().allowedToCut = 2;
  t.w().input().pointerMove(screenOf({-2, 0, 0}));
  t.frame();
  EXPECT_NEAR(blade().position().x, 1, 0.01) << "only exactly 1 follows";
}

TEST_F(BladeTest, SwipeCutsEveryTileOnTheWayInOrder) {
  // Three tiles standing in a row; one fast swipe across all of them within one frame.
  for (int i = 0; i < 3; ++i) {
    t.random.pushInt(-2 + 2 * i);  // side, near the middle: no push
    machine().Pop();
  }
  const char letters[] = {'E', 'T', 'A'};
  // One letter draw per tile in creation order: 0 gives E, 172 gives T and 302 gives A.
  t.random.pushInt(0);
  t.random.pushInt(172);
  t.random.pushInt(302);
  t.frame();  // the tiles start and draw E, T, A
  for (const engine::Ref& r : machine().Letterz) {
    // Kinematic, the tiles stay where they are put: at x = -2, 0 and 2, on the line y = 0 that the
    // swipe follows.
    r->require<engine::Body>().isKinematic = true;
    r->setPosition({r->position().x, 0, 0});
  }
  t.w().input().pointerDown(screenOf({-6, 0, 0}));
  t.frame();
  // One jump from x = -6 to 6, with no frame in between. Testing for contact at the end point
  // alone would miss the tiles, so the path between has to be covered.
  t.w().input().pointerMove(screenOf({6, 0, 0}));
  t.frames(3);
  EXPECT_EQ(label("Canvas/Hud/Word"), std::string(letters, 3));
}

struct CatchTest : FieldTest {
  void SetUp() override { load(); }
};

TEST_F(CatchTest, ATileTaggedLetterIsCaughtHeldAndTheBoxEmpties) {
  engine::Object& boxObj = obj("CatchLeft");
  game::box& b = boxObj.require<game::box>();
  ASSERT_EQ(boxObj.childCount(), 1u);
  engine::Object& lid = boxObj.child(0);
  // A Ref turns false once its object is destroyed, where the plain reference above would dangle.
  const engine::Ref lidRef(lid);
  t.random.pushInt(0);
  machine().Pop();
  engine::Object& tile = *machine().Letterz[0];
  t.frame();
  b.onTriggerEnter(tile.require<engine::Collider>());
  EXPECT_EQ(tile.parent(), &boxObj);
  // With the letter tag gone, a search by that tag no longer finds the tile.
  EXPECT_EQ(tile.tag(), "burning");
  EXPECT_EQ(b.monkey, 1);
  EXPECT_FALSE(boxObj.require<engine::Renderer>().enabled);
  EXPECT_FALSE(tile.require<engine::Body>().useGravity);
  EXPECT_EQ(tile.require<engine::Body>().velocity, (engine::Vec3{}));
  EXPECT_EQ(t.w().audio().thisFrame().back().volume, 0.5f);
  // After this frame the lid is destroyed and the held tile stands at the box's position.
  t.frame();
  EXPECT_FALSE(lidRef) << "the box's own child is gone";
  const engine::Vec3 at = boxObj.position();
  EXPECT_NEAR(tile.position().x, at.x, 1e-4);
  EXPECT_NEAR(tile.position().y, at.y, 1e-4);
}

TEST_F(CatchTest, OtherTagsAreNotCaught) {
  engine::Object& boxObj = obj("CatchLeft");
  game::box& b = boxObj.require<game::box>();
  b.onTriggerEnter(obj("Blade").require<engine::Collider>());
  EXPECT_EQ(b.monkey, 0);
  EXPECT_EQ(boxObj.childCount(), 1u);
  EXPECT_TRUE(boxObj.require<engine::Renderer>().enabled);
}

}  // namespace
