#include "game/words/word_list_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/ui/text.h"
#include "game/register.h"
#include "game/settings.h"
#include "game/state/keys.h"
#include "tests/support/test_world.h"

namespace {

using engine::Object;
using game::WordListDictionary;
namespace keys = game::keys;
using Words = std::vector<std::string>;

constexpr const char* kDictionary = "cat\ndog\nhouse\nelephant\nabcdefg\nice cream\n";
constexpr const char* kRightClip = "right-word";
constexpr const char* kWrongClip = "wrong-word";

// The judging as the play scene holds it: the behaviour and its audio source on one object,
// three labels and the word-entry text, two markers that start hidden, the score label and
// the cover.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "Entry", "components": [{"type": "Text"}]},
    {"name": "Found", "components": [{"type": "Text"}]},
    {"name": "Result", "components": [{"type": "Text"}]},
    {"name": "Score", "components": [{"type": "Text"}]},
    {"name": "Right", "active": false},
    {"name": "Wrong", "active": false},
    {"name": "Cover", "tag": "black", "active": false},
    {"name": "Machine", "tag": "Machine", "components": [
      {"type": "AudioSource"},
      {"type": "WordListDictionary", "createtheword": "Entry", "listofWords": "Found",
       "rightWordtxt": "Result", "right": "Right", "wrong": "Wrong", "bestScore": "Score",
       "rightWord": "right-word", "wrongWord": "wrong-word", "black": "Cover"}]}
  ]
})";

// One judging rig on a fresh world. Set up the store and the resources first, then build()
// (objects made in code) or loadScene() (the scene file above; call again for a scene load).
struct Rig {
  testing_support::TestWorld t;
  Object* entry = nullptr;
  Object* found = nullptr;
  Object* result = nullptr;
  Object* score = nullptr;
  Object* rightMarker = nullptr;
  Object* wrongMarker = nullptr;
  Object* cover = nullptr;
  Object* machine = nullptr;
  WordListDictionary* dict = nullptr;

  explicit Rig(std::optional<std::string> dictionary = kDictionary) {
    WordListDictionary::adNumber = 0;
    if (dictionary) t.resources.put("dictionary", *dictionary);
  }

  void build() {
    engine::World& w = t.w();
    auto label = [&](const char* name) {
      Object& o = w.createObject(name);
      o.add<engine::Text>();
      return &o;
    };
    entry = label("Entry");
    found = label("Found");
    result = label("Result");
    score = label("Score");
    rightMarker = &w.createObject("Right");
    rightMarker->setActive(false);
    wrongMarker = &w.createObject("Wrong");
    wrongMarker->setActive(false);
    cover = &w.createObject("Cover");
    cover->setActive(false);
    machine = &w.createObject("Machine");
    machine->add<engine::AudioSource>();
    dict = &machine->add<WordListDictionary>();
    dict->createtheword = entry;
    dict->listofWords = found;
    dict->rightWordtxt = result;
    dict->right = rightMarker;
    dict->wrong = wrongMarker;
    dict->bestScore = score;
    dict->rightWord = kRightClip;
    dict->wrongWord = kWrongClip;
    dict->black = cover;
    for (Object* o : w.roots()) w.awaken(*o);
    t.frame();
  }

  void loadScene() {
    if (!t.registry.has(WordListDictionary::kTypeName)) {
      game::registerGame(t.registry);
      t.resources.put("scenes/Judge.json", kScene);
    }
    t.w().loadSceneNow("Judge");
    t.frame();
    engine::World& w = t.w();
    entry = w.findByName("Entry");
    found = w.findByName("Found");
    result = w.findByName("Result");
    score = w.findByName("Score");
    rightMarker = w.findByName("Right");
    wrongMarker = w.findByName("Wrong");
    cover = w.findByName("Cover");
    machine = w.findByName("Machine");
    dict = &machine->require<WordListDictionary>();
  }

  void judge(std::string word) {
    dict->wordToCheck = std::move(word);
    dict->check();
  }

  static std::string textOf(const Object* o) { return o->require<engine::Text>().getText(); }
  static void setText(Object* o, std::string text) {
    o->require<engine::Text>().setText(std::move(text));
  }

  std::int32_t best() { return t.store.getInt(keys::kBestScore); }
  // The found words as the store holds them: "numberOfWords" entries.
  Words stored() {
    Words out;
    for (std::int32_t i = 0; i < t.store.getInt(keys::kNumberOfWords); ++i)
      out.push_back(t.store.getText(keys::wordz(static_cast<std::size_t>(i))));
    return out;
  }
  // Every key under the found-word prefix with its text, entry or not.
  std::map<std::string, std::string> wordzKeys() {
    std::map<std::string, std::string> out;
    for (const std::string& key : t.store.keysStartingWith(keys::kWordzPrefix))
      out[key] = t.store.getText(key);
    return out;
  }
  // Clip names played since the last call, each checked to be a one-shot on this object's
  // source at volume 1.
  Words sounds() {
    Words out;
    for (const engine::SoundEvent& s : t.w().audio().history()) {
      EXPECT_FALSE(s.positional) << s.clip;
      EXPECT_FLOAT_EQ(s.volume, 1) << s.clip;
      out.push_back(s.clip);
    }
    t.w().audio().clearHistory();
    return out;
  }
  std::size_t logLinesWith(std::string_view needle) const {
    return static_cast<std::size_t>(std::count_if(
        t.log.lines().begin(), t.log.lines().end(),
        [&](const std::string& line) { return line.find(needle) != std::string::npos; }));
  }
};

// A marker that has just been shown stays up for exactly one second of game time. The clock
// advances in 1/60 s frames.
void expectShownForOneSecond(Rig& rig, Object* marker) {
  ASSERT_TRUE(marker->activeSelf()) << "the marker shows within the judging call";
  rig.t.frames(59);
  EXPECT_TRUE(marker->activeSelf()) << "hidden before its second was up";
  rig.t.frame();
  EXPECT_FALSE(marker->activeSelf()) << "still shown after its second";
}

// ---- valid words ------------------------------------------------------------------------

TEST(WordJudging, FirstValidWordOnAFreshStore) {
  Rig rig;
  rig.build();
  Rig::setText(rig.entry, "CAT");
  Rig::setText(rig.result, "before");
  ASSERT_EQ(Rig::textOf(rig.score), "0") << "scene start shows the bare cumulative score";

  rig.judge("cat");

  EXPECT_EQ(rig.dict->colorKick, 1);
  EXPECT_EQ(rig.dict->totalScore, 30);
  EXPECT_EQ(rig.best(), 30);
  EXPECT_EQ(Rig::textOf(rig.score), "Score: 30");
  EXPECT_EQ(Rig::textOf(rig.result), "cat - 30");
  EXPECT_EQ(Rig::textOf(rig.found), "cat");
  EXPECT_EQ(Rig::textOf(rig.entry), "CAT") << "only an invalid word clears the entry";
  EXPECT_EQ(rig.stored(), Words{"cat"});
  EXPECT_EQ(rig.dict->foundWords(), Words{"cat"});
  EXPECT_EQ(rig.sounds(), Words{kRightClip});
  EXPECT_FALSE(rig.wrongMarker->activeSelf());
  EXPECT_FALSE(rig.cover->activeSelf());
  expectShownForOneSecond(rig, rig.rightMarker);
}

TEST(WordJudging, AlreadyFoundWordGetsTheNoticeAndNoPoints) {
  Rig rig;
  rig.build();
  rig.judge("cat");
  rig.judge("dog");
  rig.sounds();
  rig.t.frames(60);
  Rig::setText(rig.found, "stale");
  rig.t.store.setText(keys::wordz(0), "stale");

  rig.judge("cat");

  EXPECT_EQ(Rig::textOf(rig.result), "You already have this word");
  EXPECT_EQ(rig.best(), 60);
  EXPECT_EQ(rig.dict->totalScore, 30) << "keeps the points of the last new word (dog)";
  EXPECT_EQ(Rig::textOf(rig.score), "Score: 60");
  EXPECT_EQ(rig.dict->colorKick, 1);
  EXPECT_EQ(rig.sounds(), Words{kRightClip});
  EXPECT_EQ(Rig::textOf(rig.found), "cat, dog") << "the list is written out again";
  EXPECT_EQ(rig.stored(), (Words{"cat", "dog"}));
  EXPECT_EQ(rig.dict->foundWords(), (Words{"cat", "dog"}));
  expectShownForOneSecond(rig, rig.rightMarker);
}

TEST(WordJudging, PointsAreTenPerLetterInSixteenBitUnits) {
  struct Case {
    const char* word;
    std::int32_t points;
  };
  // "café" is five UTF-8 bytes but four letters; a character beyond U+FFFF counts twice.
  const Case cases[] = {
      {"cat", 30},       {"abcdefg", 70},     {"elephant", 80},
      {"ice cream", 90}, {"caf\xC3\xA9", 40}, {"a\xF0\x9F\x98\x80", 30},
  };
  Rig rig("cat\nabcdefg\nelephant\nice cream\ncaf\xC3\xA9\na\xF0\x9F\x98\x80\n");
  rig.build();
  std::int32_t sum = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    rig.judge(c.word);
    sum += c.points;
    EXPECT_EQ(rig.dict->totalScore, c.points);
    EXPECT_EQ(Rig::textOf(rig.result), std::string(c.word) + " - " + std::to_string(c.points));
    EXPECT_EQ(rig.best(), sum);
  }
}

// ---- invalid words ----------------------------------------------------------------------

TEST(WordJudging, InvalidAndEmptyWordsShowTheWrongFeedbackAndClearTheEntry) {
  // Case-sensitive and untrimmed: "Cat" and "cat " are not "cat".
  for (const char* word : {"zebra", "", "Cat", "cat ", "ice"}) {
    SCOPED_TRACE(std::string("word \"") + word + "\"");
    Rig rig;
    rig.t.store.setInt(keys::kBestScore, 50);
    rig.build();
    rig.judge("dog");  // colorKick 1, result and found labels filled
    rig.t.frames(60);
    rig.sounds();
    Rig::setText(rig.entry, "typed");

    rig.judge(word);

    EXPECT_EQ(rig.dict->colorKick, 0);
    EXPECT_EQ(rig.sounds(), Words{kWrongClip});
    EXPECT_EQ(Rig::textOf(rig.score), "Score: 80");
    EXPECT_EQ(Rig::textOf(rig.entry), "");
    EXPECT_EQ(Rig::textOf(rig.result), "dog - 30") << "the result label keeps its text";
    EXPECT_EQ(Rig::textOf(rig.found), "dog");
    EXPECT_EQ(rig.best(), 80);
    EXPECT_EQ(rig.stored(), Words{"dog"});
    EXPECT_EQ(rig.dict->foundWords(), Words{"dog"});
    EXPECT_EQ(rig.dict->totalScore, 30);
    EXPECT_FALSE(rig.rightMarker->activeSelf());
    expectShownForOneSecond(rig, rig.wrongMarker);
  }
}

TEST(WordJudging, ScoreLabelIsBareAtSceneStartAndPrefixedAfterAJudgementThatScores) {
  Rig rig;
  rig.t.store.setInt(keys::kBestScore, 120);
  rig.t.store.setInt(keys::kNumberOfWords, 1);
  rig.t.store.setText(keys::wordz(0), "cat");
  rig.build();
  EXPECT_EQ(Rig::textOf(rig.score), "120");
  rig.judge("cat");
  EXPECT_EQ(Rig::textOf(rig.score), "120") << "an already-found word keeps the bare form";
  rig.judge("xyz");
  EXPECT_EQ(Rig::textOf(rig.score), "Score: 120");
  rig.judge("cat");
  EXPECT_EQ(Rig::textOf(rig.score), "Score: 120") << "and keeps the prefixed one too";
  rig.judge("dog");
  EXPECT_EQ(Rig::textOf(rig.score), "Score: 150");
}

TEST(WordJudging, CreateWordTakesTheEntryTextUnchanged) {
  Rig rig;
  rig.build();
  Rig::setText(rig.entry, " Dog");
  ASSERT_TRUE(engine::invokeOperation(*rig.machine, "createWord"));
  EXPECT_EQ(rig.dict->wordToCheck, " Dog");
  ASSERT_TRUE(engine::invokeOperation(*rig.machine, "check"));
  EXPECT_EQ(rig.dict->colorKick, 0) << "the lower-case list does not hold \" Dog\"";
  Rig::setText(rig.entry, "dog");
  rig.dict->createWord();
  rig.dict->check();
  EXPECT_EQ(rig.dict->colorKick, 1);
}

// ---- the found-word list ----------------------------------------------------------------

// The found words are what the store holds under "Wordz" + index, whatever "numberOfWords"
// says: each stored state below is restored in index order, a word it holds gets no points
// again, and the next new word is stored after the highest stored index, leaving every stored
// key as it was and writing no entry for an index that was not stored.
TEST(WordJudging, TheFoundWordsAreTheStoredEntriesWhateverTheCountSays) {
  using Entries = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    std::function<void(engine::Store&)> count;
    Entries stored;
    Words restored;
    const char* foundBefore;  // a stored word, judged again
    const char* nextKey;      // where the new word "elephant" goes
    std::int32_t countAfter;
  };
  auto countOf = [](std::int32_t n) {
    return [n](engine::Store& s) { s.setInt(keys::kNumberOfWords, n); };
  };
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const Case cases[] = {
      {"count -1",
       countOf(-1),
       {{"Wordz0", "cat"}, {"Wordz1", "dog"}},
       {"cat", "dog"},
       "cat",
       "Wordz2",
       3},
      {"count stored as text",
       [](engine::Store& s) { s.setText(keys::kNumberOfWords, "2"); },
       {{"Wordz0", "cat"}, {"Wordz1", "dog"}},
       {"cat", "dog"},
       "dog",
       "Wordz2",
       3},
      {"count 2^31-1 and one high key",
       countOf(kMax),
       {{"Wordz2000000000", "cat"}},
       {"cat"},
       "cat",
       "Wordz2000000001",
       2000000002},
      {"count 0 beside entries",
       countOf(0),
       {{"Wordz0", "cat"}, {"Wordz1", "dog"}},
       {"cat", "dog"},
       "dog",
       "Wordz2",
       3},
      {"count smaller than the entries",
       countOf(1),
       {{"Wordz0", "cat"}, {"Wordz1", "dog"}, {"Wordz2", "house"}},
       {"cat", "dog", "house"},
       "house",
       "Wordz3",
       4},
      {"a gap",
       countOf(6),
       {{"Wordz0", "cat"}, {"Wordz5", "dog"}},
       {"cat", "dog"},
       "dog",
       "Wordz6",
       7},
      {"numeric order, not byte order",
       countOf(11),
       {{"Wordz10", "dog"}, {"Wordz2", "house"}, {"Wordz9", "cat"}},
       {"house", "cat", "dog"},
       "dog",
       "Wordz11",
       12},
      // None of these names an entry, so "dog" and "house" under them are not found words.
      {"keys that are not entries",
       countOf(1),
       {{"Wordz0", "cat"},
        {"Wordz", "dog"},
        {"Wordz01", "dog"},
        {"Wordzx", "house"},
        {"Wordz-1", "house"},
        {"Wordz+1", "dog"},
        {"Wordz 1", "dog"},
        {"Wordz4294967296", "house"},
        {"Wordz99999999999999999999", "dog"}},
       {"cat"},
       "cat",
       "Wordz1",
       2},
      // A forgotten word stays an empty entry: it keeps its index, and is never shown.
      {"an empty entry",
       countOf(2),
       {{"Wordz0", ""}, {"Wordz1", "dog"}},
       {"", "dog"},
       "dog",
       "Wordz2",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    c.count(rig.t.store);
    for (const auto& [key, word] : c.stored) rig.t.store.setText(key, word);
    rig.t.store.setInt(keys::kBestScore, 500);
    rig.build();
    EXPECT_EQ(rig.dict->foundWords(), c.restored);

    rig.judge(c.foundBefore);
    EXPECT_EQ(Rig::textOf(rig.result), "You already have this word");
    EXPECT_EQ(rig.best(), 500);

    rig.judge("elephant");
    EXPECT_EQ(Rig::textOf(rig.result), "elephant - 80");
    EXPECT_EQ(rig.best(), 580);
    Entries expected = c.stored;
    ASSERT_TRUE(expected.emplace(c.nextKey, "elephant").second) << c.nextKey << " was stored";
    EXPECT_EQ(rig.wordzKeys(), expected) << "stored keys kept, no other entry written";
    EXPECT_EQ(rig.t.store.getInt(keys::kNumberOfWords), c.countAfter);

    rig.judge("elephant");
    EXPECT_EQ(Rig::textOf(rig.result), "You already have this word");
    EXPECT_EQ(rig.best(), 580);

    // What this write-out stored comes back as it was, the new word after the rest.
    rig.loadScene();
    Words again = c.restored;
    again.push_back("elephant");
    EXPECT_EQ(rig.dict->foundWords(), again);
    rig.judge(c.foundBefore);
    EXPECT_EQ(rig.best(), 580) << c.foundBefore << " scored again after a scene load";
  }
}

// Loading reads the entries and writes nothing, the count included; an absent list or one
// of a stray count alone is empty.
TEST(WordJudging, RestoringRewritesNothing) {
  struct Case {
    std::int32_t count;
    std::vector<std::pair<std::string, std::string>> keys;
    Words restored;
  };
  const Case cases[] = {
      {std::numeric_limits<std::int32_t>::max(), {}, {}},
      {10'000'000, {{"Wordz1", "cat"}}, {"cat"}},
      {-4, {{"Wordz0", "cat"}}, {"cat"}},
      {3, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Rig rig;
    rig.t.store.setInt(keys::kNumberOfWords, c.count);
    for (const auto& [key, word] : c.keys) rig.t.store.setText(key, word);
    const std::uint64_t before = rig.t.store.revision(keys::kWordzPrefix);
    rig.build();
    EXPECT_EQ(rig.dict->foundWords(), c.restored);
    EXPECT_EQ(rig.t.store.getInt(keys::kNumberOfWords), c.count);
    EXPECT_EQ(rig.t.store.revision(keys::kWordzPrefix), before);
  }
}

// A newer word list can drop a word a player found with an older one ("os"): the player keeps
// it, with its points, and the next new word goes after it; only judging it again follows
// the list of today.
TEST(WordJudging, AFoundWordTheListNoLongerHoldsIsKept) {
  Rig rig;
  rig.t.store.setInt(keys::kNumberOfWords, 2);
  rig.t.store.setText(keys::wordz(0), "os");
  rig.t.store.setText(keys::wordz(1), "cat");
  rig.t.store.setInt(keys::kBestScore, 40);
  rig.build();
  EXPECT_EQ(rig.dict->foundWords(), (Words{"os", "cat"}));
  rig.judge("dog");
  rig.judge("os");
  EXPECT_EQ(rig.dict->colorKick, 0) << "judged by today's list";
  EXPECT_EQ(rig.stored(), (Words{"os", "cat", "dog"}));
  EXPECT_EQ(rig.best(), 70);
}

// A long-time player's label holds the list's last words only, whole and in order: as much as
// the label shows and more, never the whole list (its cost does not grow with the words found).
TEST(WordJudging, TheFoundWordsLabelHoldsTheListsTailOfWholeWords) {
  Rig rig;
  constexpr int kStored = 5000;
  rig.t.store.setInt(keys::kNumberOfWords, kStored);
  for (int i = 0; i < kStored; ++i)
    rig.t.store.setText(keys::wordz(static_cast<std::size_t>(i)), "w" + std::to_string(i));
  rig.t.store.setText(keys::wordz(10), "dog");
  rig.build();
  rig.judge("cat");
  rig.judge("dog");  // found long ago: no points
  EXPECT_EQ(Rig::textOf(rig.result), "You already have this word");
  rig.judge("cat");
  EXPECT_EQ(Rig::textOf(rig.result), "You already have this word") << "found just now";
  EXPECT_EQ(rig.best(), 30);
  const std::string shown = Rig::textOf(rig.found);
  EXPECT_LT(shown.size(), 700u);
  EXPECT_GT(shown.size(), 300u) << "more than the label's lines";
  EXPECT_TRUE(shown.ends_with("w4998, w4999, cat")) << shown;
  // It starts at a word's start: the word before it is one of the list's, whole.
  const std::string first = shown.substr(0, shown.find(','));
  ASSERT_EQ(first.front(), 'w');
  const int n = std::stoi(first.substr(1));
  EXPECT_GT(n, 4800);
  EXPECT_EQ(shown.find("w" + std::to_string(n + 1)), first.size() + 2);
  EXPECT_EQ(rig.stored().size(), static_cast<std::size_t>(kStored + 1));
}

// ResetTheWords blanks every stored entry, wherever it is and whatever the count says, and
// writes none that is absent; the next new word still goes after them.
TEST(WordJudging, ResetTheWordsBlanksTheStoredEntriesOnly) {
  Rig rig;
  rig.t.store.setInt(keys::kNumberOfWords, 1);
  rig.t.store.setText(keys::wordz(0), "cat");
  rig.t.store.setText(keys::wordz(7), "dog");
  rig.t.store.setText("Wordz07", "house");
  rig.build();
  rig.dict->ResetTheWords();
  EXPECT_EQ(rig.wordzKeys(), (std::map<std::string, std::string>{
                                 {"Wordz0", ""}, {"Wordz7", ""}, {"Wordz07", "house"}}));

  rig.loadScene();
  EXPECT_EQ(rig.dict->foundWords(), (Words{"", ""}));
  rig.judge("dog");
  EXPECT_EQ(Rig::textOf(rig.result), "dog - 30") << "a forgotten word scores again";
  EXPECT_EQ(rig.t.store.getText(keys::wordz(8)), "dog");
  EXPECT_EQ(Rig::textOf(rig.found), "dog");
  EXPECT_EQ(rig.t.store.getInt(keys::kNumberOfWords), 9);
}

// With the last index a count can name taken, a new word has nowhere to go: it is neither
// stored nor scored (it would score again at every scene load), and the player is told.
TEST(WordJudging, ANewWordBeyondTheLastIndexIsNotScored) {
  Rig rig;
  rig.t.store.setText(keys::wordz(2147483646), "cat");
  rig.t.store.setInt(keys::kBestScore, 70);
  rig.build();
  EXPECT_EQ(rig.dict->foundWords(), Words{"cat"});
  rig.judge("dog");
  EXPECT_EQ(rig.best(), 70);
  EXPECT_EQ(rig.wordzKeys(), (std::map<std::string, std::string>{{"Wordz2147483646", "cat"}}));
  EXPECT_EQ(rig.logLinesWith("no room"), 1u);
  EXPECT_NE(Rig::textOf(rig.result), "dog - 30");
}

TEST(WordJudging, ResetTheWordsIsUndoneByTheNextValidWordInTheSameScene) {
  Rig rig;
  rig.build();
  rig.judge("cat");
  rig.judge("dog");
  ASSERT_TRUE(engine::invokeOperation(*rig.machine, "ResetTheWords"));
  EXPECT_EQ(rig.stored(), (Words{"", ""}));
  EXPECT_EQ(rig.t.store.getInt(keys::kNumberOfWords), 2);
  EXPECT_EQ(Rig::textOf(rig.found), "cat, dog");
  EXPECT_EQ(rig.best(), 60);

  rig.judge("house");
  EXPECT_EQ(rig.stored(), (Words{"cat", "dog", "house"}));
  EXPECT_EQ(Rig::textOf(rig.found), "cat, dog, house");
}

// A write-out skips the entries the last one stored only while no found-word key has changed
// since: whoever else writes one (a script, an editor, another behaviour) gets it written back
// at the next valid word, as a full write-out would.
TEST(WordJudging, AWriteOutPutsBackAnEntryChangedBehindItsBack) {
  struct Case {
    const char* what;
    void (*meddle)(engine::Store&);
  };
  for (const Case& c :
       {Case{"changed", [](engine::Store& s) { s.setText(keys::wordz(0), "cow"); }},
        Case{"blanked", [](engine::Store& s) { s.setText(keys::wordz(1), ""); }},
        Case{"all deleted", [](engine::Store& s) { s.deleteAll(); }},
        Case{"the count changed", [](engine::Store& s) { s.setInt(keys::kNumberOfWords, 9); }}}) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.build();
    rig.judge("cat");
    rig.judge("dog");
    c.meddle(rig.t.store);
    rig.judge("cat");  // already found: the list is written out once, unchanged
    EXPECT_EQ(rig.stored(), (Words{"cat", "dog"}));
    c.meddle(rig.t.store);
    rig.judge("house");
    EXPECT_EQ(rig.stored(), (Words{"cat", "dog", "house"}));
    EXPECT_EQ(Rig::textOf(rig.found), "cat, dog, house");
  }
}

// The restore counts as a write-out of what it read: a key changed between the load and the
// first new word is put back by that word's write-out all the same.
TEST(WordJudging, AnEntryChangedAfterTheRestoreIsPutBack) {
  Rig rig;
  rig.t.store.setText(keys::wordz(0), "cat");
  rig.t.store.setText(keys::wordz(1), "dog");
  rig.build();
  rig.t.store.setText(keys::wordz(0), "cow");
  rig.t.store.setText(keys::wordz(1), "");
  rig.judge("house");
  EXPECT_EQ(rig.wordzKeys(), (std::map<std::string, std::string>{
                                 {"Wordz0", "cat"}, {"Wordz1", "dog"}, {"Wordz2", "house"}}));
}

TEST(WordJudging, ResetTheWordsThenASceneLoadLetsEarlierWordsScoreAgain) {
  Rig rig;
  rig.loadScene();
  rig.judge("cat");
  rig.judge("dog");
  rig.dict->ResetTheWords();

  rig.loadScene();
  EXPECT_EQ(rig.dict->foundWords(), (Words{"", ""}));
  EXPECT_EQ(Rig::textOf(rig.score), "60");
  rig.judge("cat");
  EXPECT_EQ(Rig::textOf(rig.result), "cat - 30");
  EXPECT_EQ(rig.best(), 90);
  EXPECT_EQ(Rig::textOf(rig.found), "cat");
  EXPECT_EQ(rig.stored(), (Words{"", "", "cat"}));
  EXPECT_EQ(rig.t.store.getInt(keys::kNumberOfWords), 3);
}

TEST(WordJudging, ASceneLoadRestoresTheFoundWordsItWroteOut) {
  Rig rig;
  rig.loadScene();
  rig.judge("house");
  rig.judge("cat");
  rig.loadScene();
  EXPECT_EQ(rig.dict->foundWords(), (Words{"house", "cat"}));
  rig.judge("cat");
  EXPECT_EQ(Rig::textOf(rig.result), "You already have this word");
  EXPECT_EQ(rig.best(), 80);
}

// ---- the word list resource -------------------------------------------------------------

TEST(WordJudging, EveryLineEndStyleGivesTheSameJudgements) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"LF", "cat\n  dog\t\n\nice cream\n"},
      {"CR LF", "cat\r\n  dog\t\r\n\r\nice cream\r\n"},
      {"lone CR", "cat\r  dog\t\r\rice cream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.text);
    rig.build();
    ASSERT_TRUE(rig.dict->wordListLoaded());
    ASSERT_EQ(rig.dict->words().size(), 3u);
    for (const char* word : {"cat", "dog", "ice cream"}) {
      rig.judge(word);
      EXPECT_EQ(rig.dict->colorKick, 1) << word;
    }
    for (const char* word : {"ice", "dog\t", "cat\r", ""}) {
      rig.judge(word);
      EXPECT_EQ(rig.dict->colorKick, 0) << word;
    }
    EXPECT_EQ(Rig::textOf(rig.found), "cat, dog, ice cream");
  }
}

TEST(WordJudging, MissingWordListJudgesEverythingInvalidAndLeavesTheStoredWords) {
  Rig rig(std::nullopt);
  rig.t.store.setInt(keys::kBestScore, 40);
  rig.t.store.setInt(keys::kNumberOfWords, 2);
  rig.t.store.setText(keys::wordz(0), "cat");
  rig.t.store.setText(keys::wordz(1), "dog");
  rig.build();

  const std::string told =
      "The word list dictionary could not be read (no such resource), so every word counts as "
      "wrong.";
  EXPECT_EQ(rig.t.log.notices(), Words{told});
  EXPECT_EQ(Rig::textOf(rig.result), told) << "said on screen where a judgement shows";
  EXPECT_FALSE(rig.dict->wordListLoaded());
  EXPECT_TRUE(rig.dict->foundWords().empty()) << "the found words are not restored";
  EXPECT_EQ(Rig::textOf(rig.score), "40") << "the scene-start step still runs";

  for (const char* word : {"cat", "dog", "house"}) {
    rig.judge(word);
    EXPECT_EQ(rig.dict->colorKick, 0) << word;
  }
  EXPECT_EQ(rig.sounds(), (Words{kWrongClip, kWrongClip, kWrongClip}));
  EXPECT_EQ(rig.stored(), (Words{"cat", "dog"}));
  EXPECT_EQ(rig.best(), 40);
  EXPECT_EQ(rig.logLinesWith("could not be read"), 1u) << "judging says nothing more";
  EXPECT_EQ(Rig::textOf(rig.result), told) << "no judgement takes the notice's place";
}

TEST(WordJudging, AnEmptyWordListStillRestoresTheFoundWords) {
  for (const char* text : {"", "\r\n \n\t\n"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    Rig rig(text);
    rig.t.store.setInt(keys::kNumberOfWords, 1);
    rig.t.store.setText(keys::wordz(0), "cat");
    rig.build();
    EXPECT_TRUE(rig.dict->wordListLoaded());
    EXPECT_TRUE(rig.dict->words().empty());
    EXPECT_EQ(rig.dict->foundWords(), Words{"cat"});
    EXPECT_EQ(rig.t.log.notices(),
              Words{"The word list dictionary holds no word, so every word counts as wrong."});
    rig.judge("cat");
    EXPECT_EQ(rig.dict->colorKick, 0);
  }
}

// The word list as a file of the assets folder: each way it can be unusable is one sentence
// naming the file and saying why.
TEST(WordJudging, AnUnusableWordListFileIsToldInOneSentenceNamingIt) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(testing::TempDir()) / "wordslice-word-list-files";
  const std::string file = (root / "dictionary").string();
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string told;
  };
  const Case cases[] = {
      {"missing", [] {},
       "The word list " + file +
           " could not be read (no such file), so every word counts as wrong."},
      {"folder", [&] { fs::create_directories(file); },
       "The word list " + file +
           " could not be read (it is a folder, not a file), so every word counts as wrong."},
      {"empty", [&] { std::ofstream(file, std::ios::binary); },
       "The word list " + file + " holds no word, so every word counts as wrong."},
      {"blank lines", [&] { std::ofstream(file, std::ios::binary) << "\n \r\n\t\n"; },
       "The word list " + file + " holds no word, so every word counts as wrong."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root);
    c.make();
    Rig rig(std::nullopt);
    rig.t.resources = engine::Resources(root);
    rig.build();
    EXPECT_EQ(rig.t.log.notices(), Words{c.told});
    EXPECT_EQ(Rig::textOf(rig.result), c.told);
  }
  fs::remove_all(root);
}

// Lists as editors on other systems save them: in capitals, as UTF-16 with its byte-order mark
// in either byte order. Each judges as the shipped list does, with nothing to tell.
TEST(WordJudging, AListInCapitalsOrSavedAsUtf16JudgesLikeAnyOther) {
  const auto utf16 = [](std::string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
  };
  const std::string capitals = "CAT\r\nDOG\r\n";
  for (const std::string& list : {capitals, utf16(capitals, false), utf16("cat\ndog\n", true)}) {
    Rig rig(list);
    rig.build();
    EXPECT_TRUE(rig.t.log.notices().empty());
    rig.judge("dog");
    EXPECT_EQ(rig.dict->colorKick, 1);
    EXPECT_EQ(rig.dict->foundWords(), Words{"dog"});
  }
}

// ---- feedback timing --------------------------------------------------------------------

TEST(WordJudging, OverlappingFeedbackHidesTheMarkerWhenTheEarliestSequenceEnds) {
  Rig rig;
  rig.build();
  rig.judge("cat");
  rig.t.frames(30);
  rig.judge("dog");
  ASSERT_TRUE(rig.rightMarker->activeSelf());
  rig.t.frames(29);
  EXPECT_TRUE(rig.rightMarker->activeSelf());
  rig.t.frame();
  EXPECT_FALSE(rig.rightMarker->activeSelf()) << "hidden 0.5 s after the second judgement";
  rig.t.frames(40);
  EXPECT_FALSE(rig.rightMarker->activeSelf());

  // The two markers run independently.
  rig.judge("house");
  rig.t.frames(30);
  rig.judge("nope");
  EXPECT_TRUE(rig.rightMarker->activeSelf());
  EXPECT_TRUE(rig.wrongMarker->activeSelf());
  rig.t.frames(30);
  EXPECT_FALSE(rig.rightMarker->activeSelf());
  EXPECT_TRUE(rig.wrongMarker->activeSelf());
  rig.t.frames(30);
  EXPECT_FALSE(rig.wrongMarker->activeSelf());
}

TEST(WordJudging, FeedbackRunsOnScaledTime) {
  Rig rig;
  rig.build();
  rig.t.w().time().setTimeScale(0);
  rig.judge("cat");
  rig.t.frames(300);
  EXPECT_TRUE(rig.rightMarker->activeSelf()) << "a paused game keeps the marker up";
  rig.t.w().time().setTimeScale(1);
  expectShownForOneSecond(rig, rig.rightMarker);
}

TEST(WordJudging, ASceneLoadEndsTheFeedbackWithItsObject) {
  Rig rig;
  rig.loadScene();
  rig.judge("cat");
  ASSERT_TRUE(rig.rightMarker->activeSelf());
  rig.loadScene();
  EXPECT_FALSE(rig.rightMarker->activeSelf()) << "the new scene's marker starts hidden";
  rig.t.frames(120);
  EXPECT_FALSE(rig.rightMarker->activeSelf());
  EXPECT_EQ(rig.logLinesWith("Fault"), 0u) << "no sequence outlived its object";
}

// ---- the leaderboard --------------------------------------------------------------------

TEST(WordJudging, SignedOutNothingIsReportedButTheWordStillScores) {
  Rig rig;
  rig.build();
  rig.judge("cat");
  rig.t.frames(2);
  EXPECT_TRUE(rig.t.games.scores().empty());
  EXPECT_EQ(rig.best(), 30);
  EXPECT_EQ(rig.stored(), Words{"cat"});
  EXPECT_EQ(Rig::textOf(rig.result), "cat - 30");
}

TEST(WordJudging, SignedInEachNewWordReportsTheCumulativeScoreOnce) {
  Rig rig;
  rig.t.store.setInt(keys::kBestScore, 100);
  rig.t.games.setSignedIn(true);
  rig.build();

  rig.judge("cat");
  ASSERT_EQ(rig.t.games.scores().size(), 1u);
  EXPECT_EQ(rig.t.games.scores()[0].score, 130) << "the cumulative score, not the word's points";
  EXPECT_EQ(rig.t.games.scores()[0].leaderboard, game::settings::kLeaderboardId);
  EXPECT_EQ(rig.dict->leaderboardId().size(), 18u);

  rig.judge("cat");
  rig.judge("zzz");
  EXPECT_EQ(rig.t.games.scores().size(), 1u) << "no report without new points";
  rig.judge("dog");
  ASSERT_EQ(rig.t.games.scores().size(), 2u);
  EXPECT_EQ(rig.t.games.scores()[1].score, 160);
  rig.t.frames(2);  // the completions run and are ignored
  EXPECT_EQ(rig.logLinesWith("Fault"), 0u);
}

TEST(WordJudging, CumulativeScoreSaturatesAtTheLargest32BitValue) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  Rig rig;
  rig.t.store.setInt(keys::kBestScore, kMax - 10);
  rig.t.games.setSignedIn(true);
  rig.build();
  rig.judge("cat");
  EXPECT_EQ(rig.best(), kMax);
  EXPECT_EQ(Rig::textOf(rig.score), "Score: 2,147,483,647");
  EXPECT_EQ(Rig::textOf(rig.result), "cat - 30");
  rig.judge("elephant");
  EXPECT_EQ(rig.best(), kMax);
  ASSERT_EQ(rig.t.games.scores().size(), 2u);
  EXPECT_EQ(rig.t.games.scores()[1].score, std::int64_t{kMax});
}

// ---- faults of the scene's setup --------------------------------------------------------

TEST(WordJudging, AMissingLabelEndsTheJudgementWhereItIsReachedFor) {
  Rig rig;
  rig.build();
  rig.dict->listofWords = engine::Ref();
  ASSERT_TRUE(engine::invokeOperation(*rig.machine, "check"));  // wordToCheck is empty
  EXPECT_EQ(rig.dict->colorKick, 0) << "an invalid word never reaches the found-words label";

  rig.dict->wordToCheck = "cat";
  ASSERT_TRUE(engine::invokeOperation(*rig.machine, "check"));
  EXPECT_EQ(rig.logLinesWith("Fault in \"Machine\" (WordListDictionary, operation check)"), 1u);
  // Everything up to the second write-out is done; it stores the entry and then fails at
  // the label, so the count is not written.
  EXPECT_EQ(rig.best(), 30);
  EXPECT_EQ(Rig::textOf(rig.result), "cat - 30");
  EXPECT_TRUE(rig.rightMarker->activeSelf());
  EXPECT_EQ(rig.t.store.getText(keys::wordz(0)), "cat");
  EXPECT_EQ(rig.t.store.getInt(keys::kNumberOfWords), 0);
}

TEST(WordJudging, SceneFilesNameEveryFieldAndOperation) {
  Rig rig;
  rig.loadScene();
  EXPECT_EQ(rig.dict->createtheword.get(), rig.entry);
  EXPECT_EQ(rig.dict->listofWords.get(), rig.found);
  EXPECT_EQ(rig.dict->rightWordtxt.get(), rig.result);
  EXPECT_EQ(rig.dict->right.get(), rig.rightMarker);
  EXPECT_EQ(rig.dict->wrong.get(), rig.wrongMarker);
  EXPECT_EQ(rig.dict->bestScore.get(), rig.score);
  EXPECT_EQ(rig.dict->black.get(), rig.cover);
  EXPECT_EQ(rig.dict->rightWord, kRightClip);
  EXPECT_EQ(rig.dict->wrongWord, kWrongClip);
  for (const char* op :
       {"check", "createWord", "writeOutTheWords", "ResetTheWords", "addScoretoGPS"}) {
    EXPECT_TRUE(engine::invokeOperation(*rig.machine, op)) << op;
  }
  EXPECT_FALSE(engine::invokeOperation(*rig.machine, "fly"));
}

}  // namespace
