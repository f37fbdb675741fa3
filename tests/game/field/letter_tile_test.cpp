/*
 * Takes single tiles from launch to cut in the real play scene. launch() scripts the random draws,
 * lets the machine pop a tile and runs one frame, in which the tile picks its letter and pays a
 * box. The cut tests then press the pointer or set ch to 1 by hand, which stands for a held
 * pointer, and call onTriggerEnter() with the blade's collider. Results are read from the word
 * label, the store and the tile's parts.
 */
#include "game/field/letter_tile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "game/state/keys.h"
#include "game/state/run_record.h"
#include "tests/game/field/field_fixture.h"

namespace {

using field_test::FieldTest;
namespace keys = game::keys;

struct TileTest : FieldTest {
  engine::Object* tile = nullptr;

  void SetUp() override {
    // Marks the first start as done, so the defaults of 100 boxes and 10 coins are not written
    // over the 50 boxes set here; coins then start at 0.
    t.store.setInt(keys::kFirstTime, 1);
    t.store.setInt(keys::kBox, 50);
    load();
  }
  // A tile from the 26-letter template whose draw gives `r`, started.
  game::LetterTile& launch(std::int32_t r, const char* templ = "TileA") {
    // Side 0 gets no push, so the pop uses up just this draw. r is queued after the pop and read
    // when the tile starts in the next frame.
    t.random.pushInt(0);  // side
    if (std::string(templ) == "TileA")
      machine().Pop();
    else
      machine().PopTwo();
    // The pop has already moved letteradder on, so the new tile is one slot back, and + 2 gets
    // there without going negative: 1 gives slot 0, and 0 gives slot 2.
    tile = machine().Letterz[static_cast<std::size_t>((machine().letteradder + 2) % 3)].get();
    t.random.pushInt(r);
    t.frame();
    return *dynamic_cast<game::LetterTile*>(&tile->require<game::LetterTile>());
  }
  engine::Collider& blade() { return obj("Blade").require<engine::Collider>(); }
  void setWord(const char* s) { obj("Canvas/Hud/Word").require<engine::Text>().setText(s); }
};

TEST_F(TileTest, StartDrawsLetterShowsItsTexturePaysABoxAndChecks) {
  game::LetterTile& l = launch(0);  // E
  EXPECT_EQ(l.letter, "E");
  EXPECT_EQ(l.pinLetter, "E");
  EXPECT_EQ(tile->require<engine::Renderer>().material.texture, "letter_E");
  EXPECT_EQ(stored(keys::kBox), 49);
  EXPECT_EQ(label("Canvas/Boxestext/BoxesLeft"), "Boxes: 49");
}

TEST_F(TileTest, EightLetterBlankPaysButChoosesNothing) {
  // 171 is one of the draws for which the 8-letter table gives no letter.
  game::LetterTile& l = launch(171, "TileB");
  EXPECT_EQ(l.letter, "");
  EXPECT_EQ(tile->require<engine::Renderer>().material.texture, "tile_blank");
  EXPECT_EQ(stored(keys::kBox), 49);
  l.ch = 1;
  setWord("AB");
  l.onTriggerEnter(blade());
  EXPECT_EQ(label("Canvas/Hud/Word"), "AB") << "a blank tile adds nothing";
}

TEST_F(TileTest, PresetLetterKeepsItsLetterAndCostsNothing) {
  engine::Object& templ = *machine().letterBox;
  // Changes the template before the pop, so the new tile starts with K, keeps it and pays no box.
  templ.require<game::LetterTile>().letter = "K";
  game::LetterTile& l = launch(0);
  EXPECT_EQ(l.letter, "K");
  EXPECT_EQ(tile->require<engine::Renderer>().material.texture, "tile_blank");
  EXPECT_EQ(stored(keys::kBox), 50);
}

TEST_F(TileTest, FallingBelowTheFieldDestroysTheTile) {
  launch(0);
  tile->require<engine::Body>().isKinematic = true;
  tile->setPosition({0, -10, 0});
  const engine::Ref r(*tile);
  t.frame();
  EXPECT_TRUE(r) << "exactly -10 stays";
  tile->setPosition({0, -10.001f, 0});
  t.frame();
  EXPECT_FALSE(r);
}

TEST_F(TileTest, CutAppendsOnceMayDropACoinAndSplits) {
  game::LetterTile& l = launch(0);  // E
  t.w().input().pointerDown({10, 10});
  t.frame();
  EXPECT_EQ(l.ch, 1.0f);
  setWord("TH");
  // A coin needs a draw above 0.9, so 0.9 itself gives none.
  t.random.pushFraction(0.9f);  // no coin
  l.onTriggerEnter(blade());
  EXPECT_EQ(label("Canvas/Hud/Word"), "THE");
  EXPECT_EQ(stored(keys::kCoins), 0);
  EXPECT_FALSE(tile->require<engine::Renderer>().enabled);
  EXPECT_FALSE(tile->require<engine::Collider>().isTrigger) << "a cut tile falls as a solid";
  EXPECT_TRUE(l.t1->activeSelf());
  EXPECT_TRUE(l.t2->activeSelf());
  EXPECT_FALSE(l.coin->activeSelf());
  EXPECT_EQ(l.monkeyDone, 1);
  EXPECT_EQ(t.w().audio().thisFrame().back().clip, "cut");
  l.onTriggerEnter(blade());
  EXPECT_EQ(label("Canvas/Hud/Word"), "THE") << "a second contact adds nothing";
}

TEST_F(TileTest, CoinDropsJustAboveNineTenths) {
  game::LetterTile& l = launch(0);
  l.ch = 1;
  t.random.pushFraction(0.9000001f);
  l.onTriggerEnter(blade());
  EXPECT_EQ(stored(keys::kCoins), 1);
  EXPECT_TRUE(l.coin->activeSelf());
  EXPECT_FLOAT_EQ(l.coin->require<engine::Body>().velocity.y, 33);
}

// The run summary's tiles and coins: each tile counts once however often the blade touches
// it, and only while a run of the field is on.
TEST_F(TileTest, ARunCountsEachTileCutOnceAndEachCoinCaught) {
  game::RunRecord run(t.store, game::RunRecord::Kind::field);
  struct Cut {
    bool during;   // a run is on
    float chance;  // the coin draw
    int touches;
  };
  // The first cut is outside a run and its coin goes to the player alone. The second counts one
  // tile for two touches and one coin; the third adds a tile but no coin. That makes 2 coins in
  // the store, and 2 tiles and 1 coin in the run.
  for (const Cut& c : {Cut{false, 0.95f, 1}, Cut{true, 0.95f, 2}, Cut{true, 0.5f, 1}}) {
    if (c.during && !run.playing()) run.begin();
    game::LetterTile& l = launch(0);
    l.ch = 1;
    t.random.pushFraction(c.chance);
    for (int i = 0; i < c.touches; ++i) l.onTriggerEnter(blade());
  }
  EXPECT_EQ(stored(keys::kCoins), 2);  // both coins are the player's, in a run or not
  EXPECT_EQ(run.figures().tiles, 2);
  EXPECT_EQ(run.figures().coins, 1);
}

TEST_F(TileTest, OnlyTheBladeWhileThePointerIsHeldCuts) {
  game::LetterTile& l = launch(0);
  setWord("");
  l.onTriggerEnter(blade());  // ch is 0: pointer up
  l.ch = 1;
  l.onTriggerEnter(obj("Screen").require<engine::Collider>());  // not the blade
  EXPECT_EQ(label("Canvas/Hud/Word"), "");
  EXPECT_EQ(l.monkeyDone, 0);
}

TEST_F(TileTest, PointerReleasedThisFrameEndsWithChZero) {
  game::LetterTile& l = launch(0);
  // Press and release both arrive before the frame, so the release must have the last word on ch.
  t.w().input().pointerDown({5, 5});
  t.w().input().pointerUp({5, 5});
  t.frame();
  EXPECT_EQ(l.ch, 0.0f);
}

TEST_F(TileTest, TheSceneFilesTilesListTheHalvesColours) {
  const std::vector<engine::Color> colours = {{0, 0, 1, 1},
                                              {0, 1, 1, 1},
                                              {0, 1, 0, 1},
                                              {1, 0, 1, 1},
                                              {1, 0, 0, 1},
                                              {1, 1, 1, 1},
                                              {1, 235.0f / 255.0f, 4.0f / 255.0f, 1}};
  EXPECT_EQ(game::letter().colorsList, colours) << "the default is the game's list";
  for (engine::Object* templ : {machine().letterBox.get(), machine().letterBoxTwo.get()}) {
    ASSERT_NE(templ, nullptr);
    SCOPED_TRACE(templ->name());
    EXPECT_EQ(templ->require<game::LetterTile>().colorsList, colours);
  }
  // The list is the file's own, not the default showing through.
  const auto scene = nlohmann::json::parse(*t.resources.text("scenes/Start.json"));
  // Counted so that the size checks cannot pass by finding no tile entry.
  int tiles = 0;
  for (const auto& templ : scene["templates"])
    for (const auto& c : templ["components"])
      if (c["type"] == "letter" || c["type"] == "letter1") {
        ++tiles;
        // A missing list falls back to a null value, whose size is 0, so it fails the check
        // instead of throwing.
        EXPECT_EQ(c.value("colorsList", nlohmann::json()).size(), colours.size()) << templ["name"];
      }
  EXPECT_EQ(tiles, 2);
}

TEST_F(TileTest, CutHalvesTakeTheColoursDrawnFromTheTemplatesList) {
  struct Case {
    std::vector<engine::Color> list;
    std::int32_t first, second;
    engine::Color t1, t2;
  };
  const engine::Color yellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  const Case cases[] = {
      {{}, 6, 0, yellow, {0, 0, 1, 1}},  // {} keeps the scene's list
      {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, 2, 0, {0, 0, 1, 1}, {1, 0, 0, 1}},
      {{{0.25f, 0.5f, 0.75f, 1}}, 0, 0, {0.25f, 0.5f, 0.75f, 1}, {0.25f, 0.5f, 0.75f, 1}},
  };
  // A change to the template lasts into later cases, so the empty list, which leaves the scene's
  // colours in place, has to come first. There draw 6 picks the seventh colour, yellow, for t1 and
  // draw 0 picks blue for t2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.size());
    if (!c.list.empty()) machine().letterBox->require<game::LetterTile>().colorsList = c.list;
    game::LetterTile& l = launch(0);
    l.ch = 1;
    t.random.pushFraction(0.5f);  // no coin
    t.random.pushInt(c.first);
    t.random.pushInt(c.second);
    l.onTriggerEnter(blade());
    EXPECT_EQ(l.t1->require<engine::Renderer>().material.color, c.t1);
    EXPECT_EQ(l.t2->require<engine::Renderer>().material.color, c.t2);
  }
}

TEST_F(TileTest, BoxPaymentSaturatesInsteadOfOverflowing) {
  // The lowest 32-bit value: taking one box from it would overflow a signed integer, so the
  // payment has to stop there.
  t.store.setInt(keys::kBox, std::numeric_limits<std::int32_t>::min());
  launch(0);
  EXPECT_EQ(stored(keys::kBox), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
