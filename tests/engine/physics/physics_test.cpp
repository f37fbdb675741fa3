/*
 * Checks the physics of a test world: bodies under gravity and impulses, trigger entries, solid
 * contacts and ray casts. Physics advances in fixed steps of 0.02 s while the world runs in frames
 * of 1/60 s, so a frame may hold no step, and expected values are counted in steps or given a
 * tolerance. Trigger tests place tiles and a blade, run a few frames so that a step sees the
 * starting places, then move the blade and compare the list of entries in order. Ray casts are
 * asked directly and need no frame.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_world.h"

using engine::Body;
using engine::Cloneable;
using engine::Collider;
using engine::Object;
using engine::Physics;
using engine::Vec3;

namespace {

using Entries = std::vector<std::string>;

// Writes "self<other" for every trigger entry it hears of, then runs an optional reaction.
struct EntryLog : Cloneable<EntryLog> {
  static constexpr std::string_view kTypeName = "EntryLog";
  // Must be set before the first entry arrives, because onTriggerEnter writes through it without a
  // check. The fixture's make does so as it creates the object.
  Entries* out = nullptr;
  // Runs after the line is written, so a reaction that changes or destroys objects does not lose
  // the entry that caused it.
  std::function<void(Collider&)> react;
  void onTriggerEnter(Collider& other) override {
    out->push_back(object().name() + "<" + other.object().name());
    if (react) react(other);
  }
};

struct PhysicsTest : ::testing::Test {
  testing_support::TestWorld t;
  Entries entries;

  Physics& physics() { return t.w().physics(); }

  Object& make(const std::string& name, Vec3 at) {
    Object& o = t.w().createObject(name);
    o.setPosition(at);
    o.add<EntryLog>().out = &entries;
    t.w().awaken(o);
    return o;
  }
  // A letter tile waiting to be cut: a box trigger with no body.
  Object& tile(const std::string& name, Vec3 at, float size = 1) {
    Object& o = make(name, at);
    auto& c = o.add<Collider>();
    c.shape = "box";
    c.size = {size, size, size};
    c.isTrigger = true;
    return o;
  }
  // The blade: a small solid sphere without a body, moved only by code.
  Object& blade(Vec3 at, float radius = 0.2f) {
    Object& o = make("blade", at);
    o.add<Collider>().radius = radius;
    return o;
  }
  Body& body(Object& o) {
    Body& b = o.add<Body>();
    return b;
  }
};

// --- bodies ------------------------------------------------------------------------------

TEST_F(PhysicsTest, TileThrownUpPeaksOnItsParabolaAndFallsBackAfterAboutThreeAndAHalfSeconds) {
  Object& o = make("tile", {0, -10, 0});
  body(o).addImpulse({0, 17, 0});
  // kGravity is negative, so g is its size. A body leaving with speed 17 rises by 17 * 17 / (2 *
  // g) and is back at its starting height after 2 * 17 / g seconds.
  const double g = -Physics::kGravity;
  const double analyticPeak = -10 + 17.0 * 17.0 / (2 * g);
  const double analyticReturn = 2 * 17.0 / g;

  // below holds -1 until the tile has dropped under its starting height, then the time of that
  // frame. If it does not drop within 5 seconds, the -1 fails the lower bound further down.
  double peak = -1e9, below = -1;
  while (t.w().time().now() < 5 && below < 0) {
    t.frame();
    peak = std::max(peak, static_cast<double>(o.position().y));
    if (o.position().y < -10) below = t.w().time().now();
  }
  EXPECT_NEAR(peak, analyticPeak, 0.03);
  // Steps of 0.02 s seen through frames of 1/60 s: the drop shows within two of each.
  EXPECT_GE(below, analyticReturn);
  EXPECT_LE(below, analyticReturn + Physics::kStep + 1.0 / 60);
  EXPECT_FLOAT_EQ(o.position().x, 0);
}

TEST_F(PhysicsTest, ImpulseChangesSpeedByImpulseOverMass) {
  struct Case {
    float mass;
    Vec3 impulse;
    Vec3 velocity;
  };
  const Case cases[] = {
      {1, {0, 17, 0}, {0, 17, 0}},
      {2, {0, 17, 0}, {0, 8.5f, 0}},
      {0.5f, {-3, 0, 1}, {-6, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mass);
    Object& o = make("coin", {});
    Body& b = body(o);
    b.mass = c.mass;
    b.useGravity = false;
    // The speed changes at once, so mass has to be set before this call. For the second case 17 /
    // 2 gives 8.5, for the third -3 / 0.5 gives -6.
    b.addImpulse(c.impulse);
    EXPECT_EQ(b.velocity, c.velocity);
    const Vec3 start = o.position();
    const double t0 = t.w().time().now();
    t.runFor(1);
    // Whole steps only: the clock may be up to one step ahead of the physics.
    const float travelled = (o.position() - start).length();
    const float expected = c.velocity.length() * static_cast<float>(t.w().time().now() - t0);
    // The tolerance is the way covered in one step, plus one percent for rounding: for speed 17
    // that is 17 * 0.02 * 1.01, about 0.34.
    EXPECT_NEAR(travelled, expected, c.velocity.length() * Physics::kStep * 1.01);
    t.w().destroy(o);
    t.frame();
  }
}

TEST_F(PhysicsTest, KinematicBodyIgnoresImpulseAndGravity) {
  Object& o = make("tile", {1, 2, 3});
  Body& b = body(o);
  b.isKinematic = true;
  b.addImpulse({0, 17, 0});
  // The impulse is dropped, not stored: when isKinematic is cleared below, the tile starts from
  // rest and gravity alone moves it, so it sinks under 2 instead of flying up.
  EXPECT_EQ(b.velocity, (Vec3{}));
  t.runFor(1);
  EXPECT_EQ(o.position(), (Vec3{1, 2, 3}));
  b.isKinematic = false;  // a cut tile starts to fall
  t.runFor(0.5);
  EXPECT_LT(o.position().y, 2);
}

TEST_F(PhysicsTest, BodyOnAChildMovesItInWorldSpaceByItsOwnVelocity) {
  Object& parent = make("launcher", {5, 1, 0});
  parent.setLocalScale({2, 2, 2});
  parent.setLocalRotation(engine::Quat::euler(0, 0, 90));
  Object& child = t.w().createObject("tile", &parent);
  child.setPosition({6, 1, 0});
  Body& b = body(child);
  b.useGravity = false;
  b.velocity = {1, 0, 0};
  // Six frames of 1/60 s make 0.1 s, so the tile goes from 6 to 6.1 in x. Taken as a local
  // velocity it would go up by 0.2 instead, since the parent turns x into y and doubles lengths.
  t.frames(6);  // exactly five steps
  EXPECT_NEAR(child.position().x, 6 + 5 * Physics::kStep, 1e-4);
  EXPECT_NEAR(child.position().y, 1, 1e-4);
  EXPECT_EQ(parent.position(), (Vec3{5, 1, 0}));
}

TEST_F(PhysicsTest, NothingMovesAndNothingEntersAtTimeScaleZero) {
  Object& falling = make("tile", {0, 0, 0});
  body(falling);
  tile("box", {10, 0, 0});
  tile("passed while paused", {25, 0, 0});
  Object& b = blade({20, 0, 0});
  t.frames(3);

  t.w().time().setTimeScale(0);
  const Vec3 frozen = falling.position();
  // Code still moves things while paused; a sweep made then counts only where it ends.
  physics().sweepTo(b, {30, 0, 0});
  t.frame();
  // Puts the blade into the box at 10. At time scale zero no step looks at it, so this entry waits
  // for the first step after the pause, while the tile passed at 25 gets none.
  b.setPosition({10, 0, 0});
  t.frames(30);
  EXPECT_EQ(falling.position(), frozen);
  EXPECT_EQ(b.position(), (Vec3{10, 0, 0}));
  EXPECT_TRUE(entries.empty());

  t.w().time().setTimeScale(1);
  t.frames(2);
  EXPECT_LT(falling.position().y, frozen.y);
  EXPECT_EQ(entries, (Entries{"box<blade", "blade<box"}));
}

TEST_F(PhysicsTest, LongFrameRunsAtMostTheCappedNumberOfSteps) {
  Object& o = make("coin", {});
  Body& b = body(o);
  b.useGravity = false;
  b.velocity = {1, 0, 0};
  t.w().time().setTimeScale(10);
  // Without the cap, 3.33 s would take about 166 steps of 0.02 s. At speed 1 the distance shows
  // how many steps really ran.
  t.w().frame(engine::Time::kMaxFrame);  // 3.33 s of game time in one frame
  EXPECT_NEAR(o.position().x, Physics::kMaxStepsPerFrame * Physics::kStep, 1e-4);
}

// --- trigger entries ---------------------------------------------------------------------

TEST_F(PhysicsTest, BladeEnteringTileFiresOnceForBothSidesUntilItLeavesAndComesBack) {
  tile("tile", {0, 0, 0});
  Object& b = blade({3, 0, 0});
  t.frames(5);
  EXPECT_TRUE(entries.empty());

  b.setPosition({0.4f, 0, 0});
  t.frames(3);
  EXPECT_EQ(entries, (Entries{"tile<blade", "blade<tile"})) << "lower id first, both sides";
  entries.clear();

  // The blade moves within the tile's half size of 0.5, so the pair goes on touching and no new
  // entry may come.
  b.setPosition({-0.3f, 0.2f, 0});  // still inside
  t.frames(30);
  EXPECT_TRUE(entries.empty());

  b.setPosition({3, 0, 0});
  t.frames(3);
  EXPECT_TRUE(entries.empty()) << "leaving is not an entry";
  b.setPosition({0, 0, 0});
  t.frames(3);
  EXPECT_EQ(entries, (Entries{"tile<blade", "blade<tile"}));
}

TEST_F(PhysicsTest, AnEntryNeedsATriggerOnAtLeastOneSide) {
  struct Case {
    bool tileIsTrigger;
    bool bladeIsTrigger;
    bool bladeHasBody;
    bool enters;
  };
  // The columns are tile trigger, blade trigger, blade body and entry expected. The first and
  // fifth rows differ in the body alone and both enter, so an entry needs no body; two solid
  // colliders give none with or without one.
  const Case cases[] = {
      {true, false, false, true},   {false, true, false, true}, {true, true, false, true},
      {false, false, false, false}, {true, false, true, true},  {false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tileIsTrigger << c.bladeIsTrigger << c.bladeHasBody);
    testing_support::TestWorld w;
    Entries seen;
    Object& tileObject = w.w().createObject("tile");
    tileObject.add<EntryLog>().out = &seen;
    auto& tc = tileObject.add<Collider>();
    tc.shape = "box";
    tc.isTrigger = c.tileIsTrigger;
    Object& bladeObject = w.w().createObject("blade");
    bladeObject.setPosition({5, 0, 0});
    bladeObject.add<EntryLog>().out = &seen;
    bladeObject.add<Collider>().isTrigger = c.bladeIsTrigger;
    if (c.bladeHasBody) bladeObject.add<Body>().isKinematic = true;
    w.frames(3);
    bladeObject.setPosition({0.5f, 0, 0});
    w.frames(3);
    EXPECT_EQ(seen.size(), c.enters ? 2u : 0u);
  }
}

TEST_F(PhysicsTest, SweepTouchesEveryTileOnItsPathInPathOrder) {
  // Created far one first, so creation order and path order disagree.
  tile("far", {4, 0, 0});
  tile("near", {2, 0, 0});
  Object& b = blade({0, 0, 0});
  // Lets a step see the blade clear of the tiles before it moves. Three frames are 0.05 s, which
  // holds two steps of 0.02 s.
  t.frames(3);

  physics().sweepTo(b, {6, 0, 0});
  EXPECT_EQ(b.position(), (Vec3{6, 0, 0})) << "the sweep moves at once";
  t.frames(3);
  // Path order decides between the tiles. Within a pair the lower id is told first, and the tiles
  // were created before the blade.
  EXPECT_EQ(entries, (Entries{"near<blade", "blade<near", "far<blade", "blade<far"}));
  entries.clear();

  t.frames(10);
  EXPECT_TRUE(entries.empty()) << "a sweep counts at one step only";

  physics().sweepTo(b, {0, 0, 0});  // and back: both were left, both are entered again
  t.frames(3);
  EXPECT_EQ(entries, (Entries{"far<blade", "blade<far", "near<blade", "blade<near"}));
}

// Swipes the blade across the field and back, one way each frame.
struct Swiper : Cloneable<Swiper> {
  static constexpr std::string_view kTypeName = "Swiper";
  bool right = false;
  void onUpdate() override {
    right = !right;
    world().physics().sweepTo(object(), {right ? 6.0f : 0.0f, 0, 0});
  }
};

TEST_F(PhysicsTest, BladeSwipingEveryFrameCutsThroughEveryTileAtEveryStep) {
  tile("far", {4, 0, 0});
  tile("near", {2, 0, 0});
  Object& b = blade({0, 0, 0});
  b.add<Swiper>();
  t.w().awaken(b);
  Object& clock = make("clock", {});  // counts the steps: 0.02 units each
  Body& cb = body(clock);
  cb.useGravity = false;
  cb.velocity = {1, 0, 0};

  // Frames outnumber steps, about 60 to 50 in a second, so some steps get two swipes, such as 0 to
  // 6 and back. A pair still counts once in such a step, which keeps the total at four lines a
  // step: two tiles, two sides each.
  t.runFor(1);
  const long steps = std::lround(clock.position().x / Physics::kStep);
  EXPECT_GE(steps, 49);
  // Every path starts and ends clear of both tiles, so each step enters both again.
  EXPECT_EQ(entries.size(), static_cast<std::size_t>(4 * steps));
}

TEST_F(PhysicsTest, PlainMovePastTilesJumpsOverThem) {
  tile("far", {4, 0, 0});
  tile("near", {2, 0, 0});
  Object& b = blade({0, 0, 0});
  t.frames(3);
  // setPosition leaves no path behind. The next step sees the blade at 6, clear of both tiles, and
  // nothing of the way between.
  b.setPosition({6, 0, 0});
  t.frames(3);
  EXPECT_TRUE(entries.empty());
}

TEST_F(PhysicsTest, SweepsBeforeOneStepChainIntoOnePath) {
  tile("second leg", {2, 4, 0}, 0.5f);
  tile("shortcut", {2, 2, 0}, 0.5f);  // on the straight line from start to end, off the path
  tile("first leg", {0, 2, 0}, 0.5f);
  Object& b = blade({0, 0, 0});
  t.frames(3);
  // Two legs, up to (0, 4) and then across to (4, 4). Both must be kept until the step: joining
  // just the start and the end would enter the shortcut at (2, 2) and miss the two tiles on the
  // legs.
  physics().sweepTo(b, {0, 4, 0});
  physics().sweepTo(b, {4, 4, 0});
  t.frames(3);
  EXPECT_EQ(entries, (Entries{"first leg<blade", "blade<first leg", "second leg<blade",
                              "blade<second leg"}));
}

TEST_F(PhysicsTest, FastSwipeDoesNotTunnelThroughAThinTile) {
  tile("tile", {0, 0, 0}, 0.1f);
  Object& b = blade({-50, 0, 0}, 0.05f);
  t.frames(3);
  // Both ends lie about 50 units from a tile 0.1 wide. The path crosses x = 0 at y = 0.05, on the
  // tile's upper edge, so the entry is found by testing the path and not its ends.
  physics().sweepTo(b, {50, 0.1f, 0});
  t.frames(3);
  EXPECT_EQ(entries, (Entries{"tile<blade", "blade<tile"}));
}

TEST_F(PhysicsTest, HandlerChangesAreSeenBeforeTheNextEntryIsDelivered) {
  struct Case {
    const char* what;
    std::function<void(testing_support::TestWorld&, Object&)> toSecond;
    bool secondHearsOfIt;
  };
  const Case cases[] = {
      {"made solid", [](auto&, Object& o) { o.get<Collider>()->isTrigger = false; }, false},
      {"deactivated", [](auto&, Object& o) { o.setActive(false); }, false},
      // Destruction waits for the frame's end, and until then the object still runs.
      {"destroyed", [](auto& w, Object& o) { w.w().destroy(o); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestWorld w;
    Entries seen;
    auto makeTile = [&](const char* name, float x) -> Object& {
      Object& o = w.w().createObject(name);
      o.setPosition({x, 0, 0});
      o.add<EntryLog>().out = &seen;
      auto& col = o.add<Collider>();
      col.shape = "box";
      col.isTrigger = true;
      return o;
    };
    Object& first = makeTile("first", 2);
    Object& second = makeTile("second", 4);
    // Runs during the delivery of the first tile's entry, while the second tile's entry from the
    // same sweep is still to come. The blade carries no EntryLog here, so the tiles alone write
    // lines.
    first.get<EntryLog>()->react = [&](Collider&) { c.toSecond(w, second); };
    Object& b = w.w().createObject("blade");
    b.add<Collider>().radius = 0.2f;
    w.frames(3);
    w.w().physics().sweepTo(b, {6, 0, 0});
    w.frames(3);
    Entries expected{"first<blade"};
    if (c.secondHearsOfIt) expected.push_back("second<blade");
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(PhysicsTest, TileMadeSolidByItsCutStopsReporting) {
  Object& tileObject = tile("tile", {0, 0, 0});
  // The reaction runs while the tile's side is being told, yet the blade's side of the same pair
  // is still delivered, so the first pass writes two lines. In the later passes neither collider
  // is a trigger and nothing is added.
  tileObject.get<EntryLog>()->react = [&](Collider&) {
    tileObject.get<Collider>()->isTrigger = false;
  };
  Object& b = blade({3, 0, 0});
  t.frames(3);
  for (int pass = 0; pass < 3; ++pass) {
    b.setPosition({0, 0, 0});
    t.frames(3);
    b.setPosition({3, 0, 0});
    t.frames(3);
  }
  EXPECT_EQ(entries, (Entries{"tile<blade", "blade<tile"}));
}

TEST_F(PhysicsTest, InactiveObjectsAndTemplatesTakeNoPart) {
  Object& hidden = tile("hidden", {0, 0, 0});
  hidden.setActive(false);
  Object& tmpl = t.w().createTemplate("template");
  tmpl.add<EntryLog>().out = &entries;
  tmpl.add<Collider>().isTrigger = true;
  Object& b = blade({0, 0, 0});
  t.frames(10);
  EXPECT_TRUE(entries.empty());
  // The ray runs through the origin, where the hidden tile, the template and the blade all lie, so
  // a single hit shows that the first two are left out of casts as well.
  const auto hits = physics().raycastAll({0, 0, -5}, {0, 0, 1}, 20);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(&hits[0].collider->object(), &b);

  hidden.setActive(true);  // shown while the blade is inside it: that is an entry
  t.frames(3);
  EXPECT_EQ(entries, (Entries{"hidden<blade", "blade<hidden"}));
}

TEST_F(PhysicsTest, DestroyedObjectsPairsAreForgotten) {
  Object& tileObject = tile("tile", {0, 0, 0});
  Object& b = blade({0, 0, 0});
  t.frames(3);
  ASSERT_TRUE(physics().touching(tileObject.id(), b.id()));
  // Copied while the blade exists; b dangles after the frame below, but the pair can still be
  // asked for by id.
  const engine::ObjectId bladeId = b.id();

  t.w().time().setTimeScale(0);  // no step runs that could refresh the pairs
  t.w().destroy(b);
  t.frame();
  EXPECT_FALSE(physics().touching(tileObject.id(), bladeId));

  t.w().time().setTimeScale(1);
  entries.clear();
  blade({0, 0, 0});  // a new blade in the same place is a new pair
  t.frames(3);
  EXPECT_EQ(entries, (Entries{"tile<blade", "blade<tile"}));
}

// --- solid contacts ----------------------------------------------------------------------

TEST_F(PhysicsTest, BallDroppedOnAFloorComesToRestOnTop) {
  Object& floor = make("floor", {0, 0, 0});
  auto& fc = floor.add<Collider>();
  fc.shape = "box";
  fc.size = {10, 1, 10};
  Object& ball = make("ball", {0.5f, 4, 0});
  ball.add<Collider>().radius = 0.5f;
  Body& b = body(ball);
  t.runFor(6);
  // The floor's top is at 0.5 and the ball's radius is 0.5, so its centre rests at 1.
  EXPECT_NEAR(ball.position().y, 1.0f, 0.02f);
  EXPECT_NEAR(b.velocity.y, 0, 0.01f);
  EXPECT_FLOAT_EQ(ball.position().x, 0.5f);
  EXPECT_EQ(floor.position(), (Vec3{}));
}

TEST_F(PhysicsTest, FastContactBouncesBackByTheBounciness) {
  Object& wall = make("wall", {0, 0, 0});
  auto& wc = wall.add<Collider>();
  wc.shape = "box";
  wc.size = {1, 10, 10};
  wall.add<Body>().isKinematic = true;  // kinematic bodies are walls too
  Object& ball = make("ball", {3, 0, 0});
  ball.add<Collider>().radius = 0.5f;
  Body& b = body(ball);
  b.useGravity = false;
  b.bounciness = 0.5f;
  b.velocity = {-10, 0, 0};
  t.runFor(1);
  // The ball arrives with speed 10 and leaves with 10 * 0.5 = 5. It touches the wall at x = 1,
  // half the wall's width plus its radius, after about 0.2 s, which leaves time to move away
  // again.
  EXPECT_NEAR(b.velocity.x, 5, 1e-3);
  EXPECT_GT(ball.position().x, 1);
  EXPECT_EQ(wall.position(), (Vec3{}));
}

TEST_F(PhysicsTest, OverlappingBodiesPartInInverseProportionToTheirMass) {
  Object& light = make("light", {0, 0, 0});
  light.add<Collider>().radius = 1;
  Body& lb = body(light);
  lb.useGravity = false;
  Object& heavy = make("heavy", {1.6f, 0, 0});
  heavy.add<Collider>().radius = 1;
  Body& hb = body(heavy);
  hb.useGravity = false;
  hb.mass = 3;
  // The spheres overlap by 2 - 1.6 = 0.4. With a mass of 3 against 1 the light one gives way by
  // 0.3 and the heavy one by 0.1, which leaves the centres 2 apart after this single step.
  t.frames(2);  // one step
  const float lightMoved = -light.position().x;
  const float heavyMoved = heavy.position().x - 1.6f;
  EXPECT_NEAR(heavy.position().x - light.position().x, 2, 1e-4);
  EXPECT_NEAR(lightMoved, 3 * heavyMoved, 1e-4);
  EXPECT_GT(heavyMoved, 0);
}

TEST_F(PhysicsTest, TriggersDoNotPush) {
  tile("catch box", {0, 0, 0}, 4);
  Object& coin = make("coin", {0, 0, 0});
  coin.add<Collider>().radius = 0.5f;
  Body& b = body(coin);
  b.useGravity = false;
  t.runFor(1);
  EXPECT_EQ(coin.position(), (Vec3{}));
  EXPECT_EQ(entries, (Entries{"catch box<coin", "coin<catch box"}));
}

// --- ray casts ---------------------------------------------------------------------------

struct RaycastTest : PhysicsTest {
  // A thin surface facing the camera, its front face `distance` in front of the origin.
  Object& surface(const std::string& name, float distance) {
    Object& o = make(name, {0, 0, distance + 0.05f});
    auto& c = o.add<Collider>();
    c.shape = "box";
    c.size = {10, 10, 0.1f};
    c.isTrigger = true;
    return o;
  }
};

TEST_F(RaycastTest, FindsTheSurfaceOnlyWithinTheDistance) {
  Object& screen = surface("screen", 0);
  const Collider* col = screen.get<Collider>();
  struct Case {
    float distance;
    bool hit;
  };
  for (const Case& c : {Case{12, true}, Case{25, false}, Case{19.9f, true}, Case{20.1f, false}}) {
    SCOPED_TRACE(c.distance);
    screen.setPosition({0, 0, c.distance + 0.05f});
    // The direction has length 3, but the reach of 20 and the reported distances are in world
    // units, so that length must drop out: at 12 the hit reads 12, not 4. No frame runs after
    // setPosition, so the cast has to see the new place at once.
    const auto hits = physics().raycastAll({0, 1, 0}, {0, 0, 3}, 20);
    ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
    if (!c.hit) continue;
    EXPECT_EQ(hits[0].collider, col);
    EXPECT_NEAR(hits[0].distance, c.distance, 1e-4);
    EXPECT_NEAR(hits[0].point.z, c.distance, 1e-4);
    EXPECT_NEAR(hits[0].point.y, 1, 1e-6);
  }
}

TEST_F(RaycastTest, HitsComeNearestFirstAndSkipTheIgnoreLayer) {
  Object& far = surface("far", 9);
  Object& ignored = surface("ignored", 1);
  ignored.setLayer(Object::kIgnoreRaycastLayer);
  Object& near = surface("near", 3);
  Object& ball = make("ball", {0, 0, 6});
  ball.add<Collider>().radius = 0.5f;
  // The surfaces stand at 9, 1 and 3 and the ball's front at 6 - 0.5 = 5.5, so creation order
  // differs from distance order. The nearest one, at 1, is on the ignored layer and must be
  // missing.
  const auto hits = physics().raycastAll({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(&hits[0].collider->object(), &near);
  EXPECT_EQ(&hits[1].collider->object(), &ball);
  EXPECT_EQ(&hits[2].collider->object(), &far);
  EXPECT_NEAR(hits[1].distance, 5.5f, 1e-4);
}

TEST_F(RaycastTest, ShapesTakeTheObjectsScaleAndARayFromInsideHitsAtItsOrigin) {
  Object& ball = make("ball", {0, 0, 10});
  ball.setLocalScale({1, 3, 1});
  ball.add<Collider>().radius = 0.5f;  // 1.5 with the largest scale component
  Object& room = make("room", {0, 0, 0});
  auto& rc = room.add<Collider>();
  rc.shape = "box";
  rc.size = {4, 4, 4};
  const auto hits = physics().raycastAll({0, 0, 1}, {0, 0, 1}, 20);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(&hits[0].collider->object(), &room);
  EXPECT_EQ(hits[0].distance, 0);
  EXPECT_EQ(hits[0].point, (Vec3{0, 0, 1}));
  // The scaled ball reaches from 8.5 to 11.5 in z and the ray starts at 1, so the hit comes after
  // 7.5. With the unscaled radius it would be 8.5.
  EXPECT_NEAR(hits[1].distance, 10 - 1.5f - 1, 1e-4);
  EXPECT_TRUE(physics().raycastAll({0, 0, 1}, {}, 20).empty()) << "no direction, no ray";
}

}  // namespace
