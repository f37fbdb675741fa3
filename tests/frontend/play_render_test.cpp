// What a player sees of the play scene, painted headless by the real front end: the tiles
// where the game says they are, the labels' texts, the halves of a cut tile, a frame that is
// the scene's and not a blank one. The checks look for features, not for one exact picture,
// so that a new texture or palette does not break them while a tile drawn in the wrong place,
// a label that is not drawn or a black frame does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "app/cli/run_setup.h"
#include "app/local_game.h"
#include "app/scenario/scenario.h"
#include "app/scenario/scenario_runner.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/ui/text.h"
#include "frontend/display.h"
#include "game/field/machine_pop.h"
#include "game/state/keys.h"
#include "game/words/word_list_dictionary.h"
#include "tests/app/temp_folder.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/game/art/test_font.h"

namespace {

using frontend::Image;
using frontend_testing::Pixel;

constexpr std::uint64_t kSeed = 3;
constexpr int kWidth = 540, kHeight = 960;
// The launcher's first two tiles go up at 3 s and 4 s; at 5 s both are in the air.
constexpr int kFramesToTilesInFlight = 300;

// The tile's face is cream (its rim a darker tan); the field behind it is a dark blue.
bool isTileFace(Pixel p) {
  return p.r > 170 && p.g > 140 && p.b > 80 && p.r >= p.b + 20;
}

// The letter on a tile is a dark ink on that face.
bool isInk(Pixel p) {
  return p.r + p.g + p.b < 300;
}

std::uint8_t byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// An object as the front end painted it: its centre and half its size, in pixels from the
// top-left of the picture.
struct OnScreen {
  engine::Object* object = nullptr;
  float x = 0, y = 0, half = 0;
};

struct PlayRenderTest : ::testing::Test {
  engine::Log displayLog;
  std::unique_ptr<app::LocalGame> host;
  std::optional<frontend::Display> display;
  engine::DrawList list;
  Image picture;

  PlayRenderTest() {
    frontend_testing::useDummyDrivers();
    displayLog.setEcho(false);
  }
  ~PlayRenderTest() override { game::MachinePop::playNow = 0; }

  // The play scene with play requested, as the menu's PLAY button leaves it; `before` may
  // fill the store the game starts with.
  void startPlaying(const std::function<void(app::LocalGame&)>& before = {},
                    const std::string& scene = "Start") {
    app::HostOptions options;
    options.seed = kSeed;
    options.store = app::HostOptions::kMemoryStore;
    options.headless = true;
    options.echoLog = false;
    options.screen = {kWidth, kHeight};
    host = std::make_unique<app::LocalGame>(options);
    game::MachinePop::playNow = 1;
    if (before) before(*host);
    host->start(scene);
  }

  void play(int frames) {
    for (int i = 0; i < frames; ++i) host->step();
  }

  engine::World& world() { return host->world(); }

  // Paints the frame as the windowed game does: the world's list with the house ads over it.
  void paint() {
    if (!display) {
      frontend::Display::Config config;
      config.window.width = kWidth;
      config.window.height = kHeight;
      config.window.hidden = true;
      config.window.software = true;
      config.art = &art_testing::gameArt();
      display.emplace(config, displayLog);
    }
    world().setScreenSize(display->layout().gameSize());
    host->setTextureTable(art_testing::gameArt().textureTable());
    list = host->drawList();
    display->paint(list);
    picture = display->capture();
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
  }

  // Where the main camera puts an object and its own square (the renderer's quad).
  OnScreen project(engine::Object& object) {
    const engine::Camera* camera = engine::mainCamera(world());
    EXPECT_NE(camera, nullptr);
    if (!camera) return {};
    const engine::Vec2 screen = world().screenSize();
    const engine::Vec3 c = camera->worldToScreen(object.position(), screen);
    const engine::Vec3 e = camera->worldToScreen(object.transformPoint({0.5f, 0, 0}), screen);
    return {&object, c.x, screen.y - c.y, std::hypot(e.x - c.x, e.y - c.y)};
  }

  // Whether something other than a text was painted over the object after it: a tile under
  // a button is not what the player sees of the tile.
  bool covered(const OnScreen& o) const {
    bool after = false;
    for (const engine::DrawItem& item : list.items) {
      if (item.source == o.object->id()) {
        after = true;
        continue;
      }
      if (!after || item.kind == engine::DrawItem::Kind::Text) continue;
      const float top = static_cast<float>(kHeight) - (item.y + item.h);
      if (item.x < o.x + o.half && item.x + item.w > o.x - o.half && top < o.y + o.half &&
          top + item.h > o.y - o.half)
        return true;
    }
    return false;
  }

  // The whole tiles the model has in view: active, tagged "letter", their face shown.
  std::vector<OnScreen> tilesInView() {
    std::vector<OnScreen> out;
    for (engine::Object* tile : world().findAllWithTag("letter")) {
      const engine::Renderer* renderer = tile->get<engine::Renderer>();
      if (!renderer || !renderer->enabled) continue;
      const OnScreen o = project(*tile);
      if (o.x - o.half < 0 || o.x + o.half > kWidth || o.y - o.half < 0 || o.y + o.half > kHeight ||
          covered(o))
        continue;
      out.push_back(o);
    }
    return out;
  }

  // The share of the pixels in the middle of an object's square (0.6 of the way out) that
  // pass `test`.
  template <class Test>
  double shareInside(const OnScreen& o, Test test) const {
    int n = 0, hits = 0;
    const int r = static_cast<int>(o.half * 0.6f);
    for (int y = static_cast<int>(o.y) - r; y <= static_cast<int>(o.y) + r; ++y)
      for (int x = static_cast<int>(o.x) - r; x <= static_cast<int>(o.x) + r; ++x) {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
        ++n;
        hits += test(picture.at(x, y)) ? 1 : 0;
      }
    return n == 0 ? 0.0 : static_cast<double>(hits) / n;
  }

  const engine::DrawItem* textItemOf(const std::string& path) {
    const engine::Object* label = world().findByPath(path);
    EXPECT_NE(label, nullptr) << path;
    if (!label) return nullptr;
    for (const engine::DrawItem& item : list.items)
      if (item.kind == engine::DrawItem::Kind::Text && item.source == label->id()) return &item;
    return nullptr;
  }

  // Pixels of the text's own colour inside its box.
  int inkOf(const engine::DrawItem& text) const {
    const int r = byte(text.color.r), g = byte(text.color.g), b = byte(text.color.b);
    int n = 0;
    const int top = kHeight - static_cast<int>(text.y + text.h);
    for (int y = std::max(top, 0); y < std::min(top + static_cast<int>(text.h), kHeight); ++y)
      for (int x = std::max(static_cast<int>(text.x), 0);
           x < std::min(static_cast<int>(text.x + text.w), kWidth); ++x)
        n += frontend_testing::near(picture.at(x, y), r, g, b, 30) ? 1 : 0;
    return n;
  }

  // Drags the blade across a tile from its left to its right over a few frames, following it
  // as it flies, the way a player slices it.
  void sliceThrough(engine::Object& tile) {
    const int kFrames = 6;
    for (int i = 0; i < kFrames; ++i) {
      const OnScreen o = project(tile);
      const float t = static_cast<float>(i) / (kFrames - 1);
      const engine::Vec2 at{o.x - 2 * o.half + 4 * o.half * t, kHeight - o.y};
      if (i == 0)
        host->pointerDown(at);
      else
        host->pointerMove(at);
      host->step();
    }
    const OnScreen o = project(tile);
    host->pointerUp({o.x + 2 * o.half, kHeight - o.y});
    host->step();
  }
};

TEST_F(PlayRenderTest, TilesInFlightAreDrawnWhereTheGameHasThem) {
  startPlaying();
  play(kFramesToTilesInFlight);
  paint();

  const std::vector<OnScreen> tiles = tilesInView();
  ASSERT_GE(tiles.size(), 2u) << "both launched tiles are in view at 5 s";
  for (const OnScreen& t : tiles) {
    const std::string texture = t.object->get<engine::Renderer>()->material.texture;
    SCOPED_TRACE(texture + " at " + std::to_string(static_cast<int>(t.x)) + ", " +
                 std::to_string(static_cast<int>(t.y)));
    EXPECT_GT(t.half, 12) << "a tile a player can read";
    EXPECT_GT(shareInside(t, isTileFace), 0.35) << "the tile's face is drawn there";
    if (texture.starts_with("letter_")) {
      EXPECT_GT(shareInside(t, isInk), 0.04) << "and its letter on it";
    }
  }
}

TEST_F(PlayRenderTest, LabelsShowTheirTextInTheirOwnColour) {
  startPlaying();
  play(kFramesToTilesInFlight);
  paint();

  struct Case {
    const char* path;
    const char* text;
  };
  for (const Case& c :
       {Case{"Canvas/Hud/Coins", "Coins: 10"}, Case{"Canvas/Boxestext/BoxesLeft", "Boxes: 98"},
        Case{"Canvas/WordButton/Label", "SLICE IT!"}}) {
    SCOPED_TRACE(c.path);
    const engine::DrawItem* item = textItemOf(c.path);
    ASSERT_NE(item, nullptr) << "the label is in the frame's list";
    EXPECT_EQ(item->text, c.text);
    const int ink = inkOf(*item);
    const double box = static_cast<double>(item->w * item->h);
    EXPECT_GT(ink, 150) << "its letters are painted";
    EXPECT_LT(ink / box, 0.6) << "letters, not a filled box";
  }
}

TEST_F(PlayRenderTest, TheFrameIsTheFieldNotABlankPicture) {
  startPlaying();
  play(kFramesToTilesInFlight);
  paint();

  std::map<std::uint32_t, int> colours;
  for (const Pixel& p : picture.pixels)
    ++colours[(std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b];
  EXPECT_GT(colours.size(), 64u) << "tiles, boxes, labels and buttons, not a flat fill";

  // Behind it all the sky: dark blue over most of the picture, lighter at the top than at the
  // foot, neither black nor a tile's face.
  auto isSky = [](Pixel p) {
    return p.b > p.r && p.b > p.g && p.r + p.g + p.b < 240 && p.r + p.g + p.b > 15;
  };
  int sky = 0;
  for (const Pixel& p : picture.pixels) sky += isSky(p) && !isTileFace(p) ? 1 : 0;
  EXPECT_GT(sky, kWidth * kHeight / 3) << "the field's sky is most of the picture";
  // The middle brightness of a band of rows, which a tile or a label in it does not move.
  auto bandBrightness = [&](double from, double to) {
    std::vector<int> sums;
    for (int y = static_cast<int>(from * kHeight); y < static_cast<int>(to * kHeight); ++y)
      for (int x = 0; x < kWidth; x += 3) {
        const Pixel p = picture.at(x, y);
        sums.push_back(p.r + p.g + p.b);
      }
    std::nth_element(sums.begin(), sums.begin() + static_cast<long>(sums.size() / 2), sums.end());
    return sums[sums.size() / 2];
  };
  EXPECT_GT(bandBrightness(0.12, 0.18), bandBrightness(0.72, 0.78) + 15)
      << "the sky darkens from the top down";
}

TEST_F(PlayRenderTest, ASlicedTileAddsItsLetterAndFallsApartInItsColours) {
  startPlaying();
  play(kFramesToTilesInFlight);
  paint();
  const std::vector<OnScreen> before = tilesInView();
  ASSERT_FALSE(before.empty());
  engine::Object& tile = *before.front().object;
  engine::Object* halves[] = {tile.findChild("Half1"), tile.findChild("Half2")};
  ASSERT_NE(halves[0], nullptr);
  ASSERT_NE(halves[1], nullptr);

  sliceThrough(tile);
  paint();

  const engine::DrawItem* word = textItemOf("Canvas/Hud/Word");
  ASSERT_NE(word, nullptr) << "the word being built is drawn";
  EXPECT_EQ(word->text.size(), 1u);
  EXPECT_GT(inkOf(*word), 150) << "in letters a player can read";

  EXPECT_FALSE(tile.get<engine::Renderer>()->enabled);
  for (engine::Object* half : halves) {
    ASSERT_TRUE(half->activeInHierarchy());
    const OnScreen o = project(*half);
    const engine::Color tint = half->get<engine::Renderer>()->material.color;
    SCOPED_TRACE("half tinted " + std::to_string(tint.r) + " " + std::to_string(tint.g) + " " +
                 std::to_string(tint.b));
    // The half's white face takes its colour, a little shaded.
    const double share = shareInside({half, o.x, o.y, o.half * 0.5f}, [&](Pixel p) {
      return frontend_testing::near(p, byte(tint.r * 0.9f), byte(tint.g * 0.9f),
                                    byte(tint.b * 0.9f), 45);
    });
    EXPECT_GT(share, 0.5);
  }
}

// A player who has found 2,000 words: the found-words label keeps to its strip above the
// buttons, showing its latest words behind an ellipsis, and covers nothing of the field.
TEST_F(PlayRenderTest, AVeryLongFoundWordListStaysInItsLabel) {
  std::vector<std::string> found;
  std::string newest;
  startPlaying([&](app::LocalGame& h) {
    // Real words from the game's own list, every 40th of those of four letters or more.
    const std::optional<std::string_view> dictionary = h.resources().text("dictionary");
    ASSERT_TRUE(dictionary);
    std::istringstream lines{std::string(*dictionary)};
    int n = 0;
    for (std::string word; std::getline(lines, word);) {
      if (word.size() < 4) continue;
      if (n++ % 40 != 0) continue;
      if (found.size() < 2000)
        found.push_back(word);
      else if (newest.empty())
        newest = word;
    }
    ASSERT_EQ(found.size(), 2000u);
    ASSERT_FALSE(newest.empty());
    h.store().setInt(game::keys::kNumberOfWords, 2000);
    for (std::size_t i = 0; i < found.size(); ++i)
      h.store().setText(game::keys::wordz(i), found[i]);
  });
  play(60);
  // The player finds one more: the label is written out with all of them.
  engine::Object* machine = world().findByPath("Machine");
  ASSERT_NE(machine, nullptr);
  auto& dictionary = machine->require<game::WordListDictionary>();
  dictionary.wordToCheck = newest;
  dictionary.check();
  ASSERT_EQ(dictionary.foundWords().size(), 2001u);
  engine::Object* label = world().findByPath("Canvas/Found");
  ASSERT_NE(label, nullptr);
  engine::Text& text = label->require<engine::Text>();
  ASSERT_TRUE(text.text.ends_with(", " + newest)) << "the game's string is as it was";

  paint();
  if (const char* dir = std::getenv("WORDSLICE_TEST_SHOTS"))
    picture.savePng((std::filesystem::path(dir) / "found_words.png").string());
  const Image withWords = picture;
  const engine::DrawItem* item = textItemOf("Canvas/Found");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->overflow, engine::TextOverflow::Tail);
  EXPECT_GT(inkOf(*item), 150) << "the words are drawn";
  const std::vector<std::string> shown = display->linesOf(*item, list);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown.front().starts_with(engine::kEllipsis)) << shown.front();
  EXPECT_TRUE(shown.back().ends_with(newest)) << shown.back();
  for (const std::string& line : shown) EXPECT_EQ(line.find(found.front()), std::string::npos);
  const engine::DrawItem box = *item;

  // The same frame without the label's text: outside the label's box, not a pixel differs.
  text.text.clear();
  paint();
  const int left = static_cast<int>(std::floor(box.x)) - 1;
  const int right = static_cast<int>(std::ceil(box.x + box.w)) + 1;
  const int top = kHeight - static_cast<int>(std::ceil(box.y + box.h)) - 1;
  const int bottom = kHeight - static_cast<int>(std::floor(box.y)) + 1;
  int outside = 0, inside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (withWords.at(x, y) == picture.at(x, y)) continue;
      const bool in = x >= left && x < right && y >= top && y < bottom;
      (in ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 150);
  EXPECT_EQ(outside, 0) << "the label's box is picture rows " << top << ".." << bottom;
}

// A scenario's `screenshot` line paints the frame the script has reached, so a picture of
// play in progress can be made from input a player could give.
TEST_F(PlayRenderTest, AScenarioScreenshotIsTheFrameTheScriptReached) {
  const app_tests::TempFolder temp;
  const auto& folder = temp.path;
  const auto script = folder / "shot.scn";
  // A player past the first-run guide, so that PLAY is on the screen to press.
  std::ofstream(script) << "seed " << kSeed << "\nscene Start\nset int guideSeen 1\n"
                        << "wait 1 frame\nclick Canvas/PlayMenu/PlayButton\nwait 5s\n"
                        << "screenshot shot.png\n";

  std::vector<OnScreen> tiles;
  app::RunSetup setup;
  setup.inspect = [&](app::LocalGame& ran) {
    // The picture was taken after the last step: the tiles are still where it shows them.
    const engine::Camera* camera = engine::mainCamera(ran.world());
    ASSERT_NE(camera, nullptr);
    for (engine::Object* tile : ran.world().findAllWithTag("letter")) {
      const engine::Vec3 c = camera->worldToScreen(tile->position(), ran.world().screenSize());
      const engine::Vec3 e =
          camera->worldToScreen(tile->transformPoint({0.5f, 0, 0}), ran.world().screenSize());
      tiles.push_back({tile, c.x, kHeight - c.y, std::hypot(e.x - c.x, e.y - c.y)});
    }
  };
  std::ostringstream out, err;
  ASSERT_EQ(app::runScenarioFile(script, setup, out, err), 0) << err.str();
  game::MachinePop::playNow = 0;

  const std::optional<Image> shot = Image::load((folder / "shot.png").string());
  ASSERT_TRUE(shot) << "written beside the script";
  picture = *shot;
  ASSERT_EQ(picture.width, kWidth);
  ASSERT_FALSE(tiles.empty());
  for (const OnScreen& t : tiles) EXPECT_GT(shareInside(t, isTileFace), 0.35);
}

TEST(ScenarioScreenshotLine, NeedsExactlyOneFileNamedBesideTheScript) {
  const app::Scenario s =
      app::Scenario::parse("screenshot shots/menu.png\n", "/tmp/scripts/menu.scn");
  ASSERT_EQ(s.steps.size(), 1u);
  EXPECT_EQ(s.steps[0].kind, app::Scenario::Step::Kind::Screenshot);
  EXPECT_EQ(s.steps[0].picture, std::filesystem::path("/tmp/scripts/shots/menu.png"));

  for (const char* bad : {"screenshot\n", "screenshot a.png b.png\n"})
    EXPECT_THROW(app::Scenario::parse(bad, "bad.scn"), app::ScenarioError) << bad;
}

}  // namespace

namespace {

// The word book never cuts a word: one too wide for its cell is drawn smaller, whole on one
// line, where at the cell's own size it would break and lose its end below the cell.
TEST_F(PlayRenderTest, ALongWordInTheWordBookIsDrawnWholeOnOneLine) {
  const std::string longWord = "dichlorodifluoromethanes";
  startPlaying(
      [&](app::LocalGame& h) {
        h.store().setText(game::keys::wordz(0), longWord);
        h.store().setText(game::keys::wordz(1), "cat");
        h.store().setInt(game::keys::kNumberOfWords, 2);
      },
      "Book");
  play(2);
  paint();
  const engine::DrawItem* row = nullptr;
  for (const char* path : {"Canvas/List/Row0/Word", "Canvas/List/Row1/Word"})
    if (const engine::DrawItem* item = textItemOf(path); item && item->text == longWord) row = item;
  ASSERT_NE(row, nullptr) << "the long word is in one of the first rows";
  EXPECT_TRUE(row->shrink);
  EXPECT_EQ(display->linesOf(*row, list), std::vector<std::string>{longWord});
  EXPECT_GT(inkOf(*row), 100) << "the word is drawn";
  engine::DrawItem unshrunk = *row;
  unshrunk.shrink = false;
  EXPECT_GT(display->linesOf(unshrunk, list).size(), 1u) << "at its own size it does not fit";
}

}  // namespace
