#include "app/bot/bot.h"

#include <chrono>
#include <iomanip>

#include "app/local_game.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/text.h"
#include "game/state/keys.h"
#include "game/words/lower_case.h"
#include "game/words/word_list_dictionary.h"

namespace app {

namespace {

// What the menu's BUY button costs; it does nothing with fewer coins.
constexpr std::int32_t kBoxPrice = 3;
// Frames to follow a tile before giving it up (it turned away, or something was in the way).
constexpr int kFollowFrames = 12;
// Frames to wait for an advertisement asked for at the menu to cover the screen.
constexpr int kAdWaitFrames = 90;
// How many tiles and letters a plan looks at: enough for what is in flight at once.
constexpr std::size_t kPlanTiles = 7;
constexpr int kPlanDepth = 5;
// Frames in a row without game time passing after which playFor gives up.
constexpr std::int64_t kStillFrames = 60 * 60;
// Pointer positions keep this far inside the game area, in pixels.
constexpr float kEdge = 6;
constexpr std::string_view kLetterTexture = "letter_";

double wallNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

engine::Vec2 centre(const engine::ScreenRect& r) {
  return {r.x + r.w / 2, r.y + r.h / 2};
}

// The letter a tile shows, 'a' to 'z', or 0 for a blank face or one not drawn yet.
char letterShown(const engine::Renderer& renderer) {
  const std::string& texture = renderer.material.texture;
  if (texture.size() != kLetterTexture.size() + 1 || !texture.starts_with(kLetterTexture)) return 0;
  const char c = texture.back();
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : 0;
}

std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
  return (hash ^ value) * 0x100000001b3ull;
}

}  // namespace

void printSummary(const BotSummary& s, std::ostream& out) {
  const auto flags = out.flags();
  out << std::fixed << std::setprecision(2);
  out << "words found  " << s.newWords << " new (" << s.submissions << " sent, " << s.cuts
      << " tiles cut)\n"
      << "score        " << s.score << "\n"
      << "coins        " << s.coins << "\n"
      << "boxes        " << s.boxes << " (bought " << s.boxPurchases << " times; " << s.adsClosed
      << " advertisements closed)\n"
      << "frames       " << s.frames << "\n"
      << "game time    " << s.gameSeconds << " s\n"
      << "wall time    " << s.wallSeconds << " s\n";
  if (s.wordsByMinute.size() >= 10) {
    out << "new words per 10 game minutes:";
    std::int64_t before = 0;
    for (std::size_t m = 9; m < s.wordsByMinute.size(); m += 10) {
      out << ' ' << s.wordsByMinute[m] - before;
      before = s.wordsByMinute[m];
    }
    out << "\n";
  }
  out.flags(flags);
}

bool Bot::SceneObjects::valid() const {
  return menu && cover && word && wordButton && playButton && buyButton && adButton && machine;
}

Bot::Bot(LocalGame& game, BotOptions options)
    : game_(game), options_(options), wallStart_(wallNow()) {
  tiles_.reserve(16);
}

void Bot::setScreenSize(engine::Vec2 size) {
  game_.setScreenSize(size);
}

engine::DrawList Bot::drawList() {
  return game_.drawList();
}

bool Bot::quitRequested() const {
  return game_.quitRequested() || (limit_ > 0 && gameSeconds_ >= limit_);
}

bool Bot::step(double realDelta) {
  act();
  engine::World& world = game_.world();
  const double before = world.time().now();
  const bool ran = game_.step(realDelta);
  ++frames_;
  gameSeconds_ += world.time().now() - before;
  syncFoundWords();
  while (gameSeconds_ >= 60.0 * static_cast<double>(counts_.wordsByMinute.size() + 1))
    counts_.wordsByMinute.push_back(counts_.newWords);
  return ran;
}

bool Bot::playFor(double gameSeconds) {
  const double end = gameSeconds_ + gameSeconds;
  std::int64_t still = 0;
  // Frames add up their durations with rounding: a millionth of a second short is there.
  while (gameSeconds_ < end - 1e-6) {
    if (game_.quitRequested()) return false;
    const double before = gameSeconds_;
    step();
    still = gameSeconds_ > before ? 0 : still + 1;
    if (still > kStillFrames) return false;
  }
  return true;
}

BotSummary Bot::summary() const {
  BotSummary s = counts_;
  engine::Store& store = game_.store();
  s.score = store.getInt(game::keys::kBestScore);
  s.coins = store.getInt(game::keys::kCoins);
  s.boxes = store.getInt(game::keys::kBox);
  s.frames = frames_;
  s.gameSeconds = gameSeconds_;
  s.wallSeconds = wallNow() - wallStart_;
  return s;
}

// --- looking -----------------------------------------------------------------------------

bool Bot::findSceneObjects() {
  if (scene_.valid()) return true;
  engine::World& w = game_.world();
  scene_.menu = w.findByPath("Canvas/PlayMenu");
  scene_.cover = w.findByPath("Canvas/Cover");
  scene_.word = w.findByPath("Canvas/Hud/Word");
  scene_.wordButton = w.findByPath("Canvas/WordButton");
  scene_.playButton = w.findByPath("Canvas/PlayMenu/PlayButton");
  scene_.buyButton = w.findByPath("Canvas/PlayMenu/BuyButton");
  scene_.adButton = w.findByPath("Canvas/PlayMenu/AdButton");
  scene_.machine = w.findWithTag("Machine");
  scene_.guide = w.findByPath("Canvas/Guide");
  scene_.guideSkip = w.findByPath("Canvas/Guide/Skip");
  return scene_.valid();
}

// The judge's found-word list is the bot's memory of what it found; a new judge (after a scene
// load) restores the same list from the store.
void Bot::syncFoundWords() {
  engine::Object* machine = scene_.machine.get();
  if (!machine) return;
  const auto* judge = machine->get<game::WordListDictionary>();
  if (!judge) return;
  if (!wordsReady_) {
    words_ = BotWords(judge->words());
    wordsReady_ = true;
  }
  const bool first = syncedJudge_ == 0;
  if (machine->id() != syncedJudge_) {
    syncedJudge_ = machine->id();
    syncedWords_ = 0;
  }
  const std::vector<std::string>& found = judge->foundWords();
  for (; syncedWords_ < found.size(); ++syncedWords_) {
    if (words_.markFound(found[syncedWords_]) && !first) ++counts_.newWords;
  }
}

void Bot::seeTiles() {
  tiles_.clear();
  engine::World& w = game_.world();
  const engine::Camera* camera = engine::mainCamera(w);
  if (!camera) return;
  const engine::Vec2 screen = w.screenSize();
  for (const char* tag : {"letter", "burning"}) {
    for (engine::Object* o : w.withTag(tag)) {
      if (o->destroyRequested() || !o->activeInHierarchy()) continue;
      const auto* renderer = o->get<engine::Renderer>();
      if (!renderer || !renderer->enabled) continue;
      const char letter = letterShown(*renderer);
      if (letter == 0) continue;
      // Aim where the tile will be when the next frame moves the blade.
      engine::Vec3 at = o->position();
      if (const auto* body = o->get<engine::Body>())
        at += body->velocity * static_cast<float>(engine::Time::kFixedFrame);
      const engine::Vec3 s = camera->worldToScreen(at, screen);
      if (s.z <= 0) continue;
      const engine::Vec2 aim{s.x, s.y};
      if (aim.x < kEdge || aim.y < kEdge || aim.x > screen.x - kEdge || aim.y > screen.y - kEdge)
        continue;
      if (w.ui().hit(aim)) continue;  // a press there would land on a control
      tiles_.push_back({o->id(), letter, aim});
    }
  }
}

// --- deciding ----------------------------------------------------------------------------

void Bot::act() {
  if (clicking_) {
    release();
    clicking_ = false;
    return;
  }
  if (game_.ads().interstitialShowing()) {
    if (held_) {
      release();
      return;
    }
    // The close control pays the coins; the rest of the card would follow the advertisement.
    press(centre(engine::HouseAds::closeControl(game_.world().screenSize())));
    clicking_ = true;
    ++counts_.adsClosed;
    return;
  }
  if (wait_ > 0) {
    --wait_;
    return;
  }
  engine::World& w = game_.world();
  if (w.sceneLoadPending() || w.sceneName() != "Start" || !findSceneObjects()) {
    if (held_) release();
    target_ = 0;
    return;
  }
  syncFoundWords();
  // The dark cover stays up while an advertisement loads.
  if (scene_.cover->activeInHierarchy()) {
    if (held_) release();
    target_ = 0;
    return;
  }
  if (scene_.guide && scene_.guide->activeInHierarchy())
    atGuide();
  else if (scene_.menu->activeInHierarchy())
    atMenu();
  else
    inPlay();
}

// The first-run guide lies over the menu on a fresh store: the bot skips it with one tap, as a
// player who knows the game would.
void Bot::atGuide() {
  target_ = 0;
  if (held_) {
    release();
    return;
  }
  if (!scene_.guideSkip) return;
  click(scene_.guideSkip);
  wait_ = 2;
}

void Bot::atMenu() {
  target_ = 0;
  if (held_) {
    release();
    return;
  }
  engine::Store& store = game_.store();
  const std::int32_t boxes = store.getInt(game::keys::kBox);
  const std::int32_t coins = store.getInt(game::keys::kCoins);
  if (boxes < options_.lowBoxes) {
    if (coins >= kBoxPrice) {
      click(scene_.buyButton);
      ++counts_.boxPurchases;
      wait_ = 2;
      return;
    }
    // Not enough coins: an advertisement pays for the next boxes.
    if (!adTried_) {
      click(scene_.adButton);
      adTried_ = true;
      wait_ = kAdWaitFrames;
      return;
    }
  }
  if (boxes <= 0) {
    adTried_ = false;  // the advertisement did not come: ask again
    return;
  }
  adTried_ = false;
  click(scene_.playButton);
  wait_ = 2;
}

void Bot::inPlay() {
  engine::World& w = game_.world();
  seeTiles();
  const std::string prefix = game::lowerCase(scene_.word->require<engine::Text>().getText());
  const double now = gameSeconds_;
  if (prefix != prefix_) {
    prefix_ = prefix;
    prefixSince_ = now;
    seenValid_ = false;
  }

  if (target_ != 0) {
    engine::Object* tile = w.find(target_);
    const auto* renderer = tile ? tile->get<engine::Renderer>() : nullptr;
    if (renderer && !renderer->enabled) {
      ++counts_.cuts;
      target_ = 0;
      release();
      return;
    }
    const Tile* seen = nullptr;
    for (const Tile& t : tiles_)
      if (t.id == target_) seen = &t;
    if (!seen || ++targetFrames_ > kFollowFrames) {
      target_ = 0;
      release();
      return;
    }
    // Still flying: the blade follows it.
    pointer_ = seen->aim;
    game_.pointerMove(pointer_);
    return;
  }
  if (held_) {
    release();
    return;
  }

  if (!prefix.empty() && (words_.isNewWord(prefix) || words_.unfoundWithPrefix(prefix) == 0 ||
                          now - prefixSince_ > options_.stallSeconds)) {
    click(scene_.wordButton);
    ++counts_.submissions;
    wait_ = 1;
    return;
  }

  const int choice = chooseTile(prefix);
  if (choice < 0) return;
  target_ = tiles_[static_cast<std::size_t>(choice)].id;
  targetFrames_ = 0;
  press(tiles_[static_cast<std::size_t>(choice)].aim);
}

int Bot::chooseTile(const std::string& prefix) {
  if (tiles_.empty() || !wordsReady_) return -1;
  std::uint64_t seen = mix(0xcbf29ce484222325ull, std::hash<std::string>{}(prefix));
  for (const Tile& t : tiles_) seen = mix(seen, t.id);
  if (seenValid_ && seen == seen_) return -1;  // nothing new since nothing could be chosen

  // A whole new word from the label and the tiles in flight, the longest there is.
  std::string word = prefix;
  int bestFirst = -1;
  std::size_t bestLength = 0;
  plan(word, 0, -1, 0, bestFirst, bestLength);
  if (bestFirst >= 0) return bestFirst;

  // Else the letter that keeps the most new words within reach, for the tiles still to come.
  std::size_t bestCount = 0;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    word = prefix;
    word.push_back(tiles_[i].letter);
    const std::size_t count = words_.unfoundWithPrefix(word);
    if (count > bestCount) {
      bestCount = count;
      bestFirst = static_cast<int>(i);
    }
  }
  if (bestFirst < 0) {
    seen_ = seen;
    seenValid_ = true;
  }
  return bestFirst;
}

void Bot::plan(std::string& word, std::uint32_t used, int first, int depth, int& bestFirst,
               std::size_t& bestLength) {
  std::uint32_t triedLetters = 0;  // two tiles of one letter lead to the same words
  const std::size_t n = std::min(tiles_.size(), kPlanTiles);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t bit = 1u << i;
    const std::uint32_t letterBit = 1u << (tiles_[i].letter - 'a');
    if ((used & bit) || (triedLetters & letterBit)) continue;
    triedLetters |= letterBit;
    word.push_back(tiles_[i].letter);
    if (words_.unfoundWithPrefix(word) > 0) {
      const int from = first < 0 ? static_cast<int>(i) : first;
      if (word.size() > bestLength && words_.isNewWord(word)) {
        bestLength = word.size();
        bestFirst = from;
      }
      if (depth + 1 < kPlanDepth) plan(word, used | bit, from, depth + 1, bestFirst, bestLength);
    }
    word.pop_back();
  }
}

// --- the pointer -------------------------------------------------------------------------

void Bot::press(engine::Vec2 at) {
  pointer_ = at;
  game_.pointerDown(at);
  held_ = true;
}

void Bot::release() {
  game_.pointerUp(pointer_);
  held_ = false;
}

void Bot::click(const engine::Ref& button) {
  press(centre(game_.world().ui().screenRect(*button)));
  clicking_ = true;
}

}  // namespace app
