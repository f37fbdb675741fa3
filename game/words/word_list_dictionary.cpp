#include "game/words/word_list_dictionary.h"

#include <algorithm>
#include <limits>

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/platform/game_services.h"
#include "engine/ui/text.h"
#include "game/daily/daily_challenge.h"
#include "game/services/test_gpg_menu.h"
#include "game/settings.h"
#include "game/state/keys.h"
#include "game/state/number_text.h"
#include "game/words/utf16_text.h"
#include "game/words/word_points.h"

namespace game {

namespace {

constexpr std::string_view kWordListResource = "dictionary";
constexpr double kFeedbackSeconds = 1;

engine::Text& textOn(const engine::Ref& holder) {
  return holder->require<engine::Text>();
}

}  // namespace

WordListDictionary::WordListDictionary() : leaderboard(settings::kLeaderboardId) {}

void WordListDictionary::onLoad() {
  engine::Resources& resources = world().services().resources;
  std::optional<std::string_view> text = resources.text(kWordListResource);
  if (!text) {
    MytextAsset.reset();
    tellWordListProblem("The word list " + resources.pathOf(kWordListResource).string() +
                        " could not be read (" + resources.problemOf(kWordListResource) +
                        "), so every word counts as wrong.");
    return;
  }
  MytextAsset = *text;
  // A list saved as UTF-16 is read as the UTF-8 it holds; the list keeps its own copy.
  const std::optional<std::string> converted = utf16AsUtf8(*MytextAsset);
  wordArray = WordList(converted ? std::string_view(*converted) : *MytextAsset);
  if (wordArray.empty()) {
    tellWordListProblem("The word list " + resources.pathOf(kWordListResource).string() +
                        " holds no word, so every word counts as wrong.");
  }

  // Restore the found words from the entries stored, whatever "numberOfWords" says; they cost
  // what the store holds. The count itself stays as stored until the next write-out. The
  // store holds exactly what was read, so the first write-out need not write it again.
  engine::Store& store = world().store();
  keys::StoredFoundWords stored = keys::storedFoundWordEntries(store);
  wordMemoryArray = std::move(stored.words);
  wordIndex_ = std::move(stored.indices);
  storedEntries_ = wordMemoryArray.size();
  storedRevision_ = store.revision(keys::kWordzPrefix);
}

// Said once in the player's words, in the log and outside it, and shown on the result label
// where the outcome of a judgement would be; the notice stands, since no word can be valid.
void WordListDictionary::tellWordListProblem(const std::string& sentence) {
  world().log().notice(sentence);
  textOn(rightWordtxt).setText(sentence);
}

void WordListDictionary::onStart() {
  if (DailyChallenge(world().store()).active()) {
    // A daily run shows its own score and words, from nothing.
    textOn(bestScore).setText("0");
    showDailyWords();
    return;
  }
  textOn(bestScore).setText(grouped(world().store().getInt(keys::kBestScore)));
}

void WordListDictionary::createWord() {
  wordToCheck = textOn(createtheword).getText();
}

bool WordListDictionary::checkWord(std::string_view word) const {
  return wordArray.contains(word);
}

// The order of the effects below is the contract: when a reference is missing the judgement
// stops where it reached for it, and everything before stays done.
void WordListDictionary::check() {
  engine::Store& store = world().store();
  const std::string w = wordToCheck;

  if (!checkWord(w)) {
    colorKick = 0;
    object().require<engine::AudioSource>().playOneShot(wrongWord, 1);
    world().scheduler().start(*this, wrongAlarm());
    textOn(bestScore).setText("Score: " + grouped(store.getInt(keys::kBestScore)));
    textOn(createtheword).setText("");
    return;
  }

  colorKick = 1;
  writeOutTheWords();
  object().require<engine::AudioSource>().playOneShot(rightWord, 1);

  if (alreadyFound(w)) {
    world().scheduler().start(*this, rightAlarm());
    textOn(rightWordtxt).setText("You already have this word");
    return;
  }

  // An edited store can have taken the last index; a word that could not be stored would
  // score again at every scene load, so it scores nothing.
  if (!wordIndex_.empty() && wordIndex_.back() >= keys::kLastWordzIndex) {
    const std::string sentence =
        "There is no room for another found word, so " + w + " is not kept and scores nothing.";
    world().log().notice(sentence);
    world().scheduler().start(*this, rightAlarm());
    textOn(rightWordtxt).setText(sentence);
    return;
  }

  totalScore = wordPoints(w);
  // Our own choice: the cumulative score stops at the largest 32-bit value instead of
  // wrapping to a negative score once a player (or an edited store) gets that far.
  addSaturating(store, keys::kBestScore, totalScore);
  textOn(bestScore).setText("Score: " + grouped(store.getInt(keys::kBestScore)));
  addScoretoGPS();
  wordMemoryArray.push_back(w);
  if (foundSet_) foundSet_->addLast(wordMemoryArray);
  wordIndex_.push_back(wordIndex_.empty() ? 0 : wordIndex_.back() + 1);
  world().scheduler().start(*this, rightAlarm());
  textOn(rightWordtxt).setText(w + " - " + std::to_string(totalScore));
  writeOutTheWords();
}

DailyJudgement WordListDictionary::checkDaily() {
  DailyChallenge daily(world().store());
  RunRecord record(world().store(), RunRecord::Kind::daily);
  const std::string w = wordToCheck;
  if (!checkWord(w)) {
    colorKick = 0;
    object().require<engine::AudioSource>().playOneShot(wrongWord, 1);
    world().scheduler().start(*this, wrongAlarm());
    textOn(createtheword).setText("");
    return {};
  }
  colorKick = 1;
  object().require<engine::AudioSource>().playOneShot(rightWord, 1);
  world().scheduler().start(*this, rightAlarm());
  if (daily.hasWord(w)) {
    textOn(rightWordtxt).setText("You already have this word");
    return {RunRecord::Verdict::alreadyFound, 0};
  }
  totalScore = wordPoints(w);
  daily.addWord(w);
  textOn(bestScore).setText(
      "Score: " + grouped(static_cast<std::int64_t>(record.figures().points) + totalScore));
  textOn(rightWordtxt).setText(w + " - " + std::to_string(totalScore));
  showDailyWords();
  return {RunRecord::Verdict::newWord, totalScore};
}

void WordListDictionary::showDailyWords() {
  std::string text;
  for (const std::string& word : DailyChallenge(world().store()).words())
    text += (text.empty() ? "" : ", ") + word;
  textOn(listofWords).setText(text);
}

void WordListDictionary::writeOutTheWords() {
  engine::Store& store = world().store();
  const std::size_t n = wordMemoryArray.size();
  // Every entry is stored under its key, but one that the last write-out stored is still there
  // when no found-word key has changed since: writing it again would change nothing, so the
  // cost of a write-out does not grow with the list. The label's text grows the same way,
  // since entries are only ever appended.
  std::size_t from = 0;
  if (storedRevision_ != 0 && store.revision(keys::kWordzPrefix) == storedRevision_)
    from = std::min(storedEntries_, n);
  // An entry at its own position (every one, unless the restored store skipped indices) takes
  // its kept name; any other is formatted, since the kept names grow up to the index asked.
  auto storeEntry = [&](std::size_t i) {
    if (wordIndex_[i] == i)
      store.setText(keys::wordzKey(i), wordMemoryArray[i]);
    else
      store.setText(keys::wordz(wordIndex_[i]), wordMemoryArray[i]);
  };
  // The label is reached for at the first entry, after that entry is stored, and set once at
  // the end with the whole list: the same outcome as refreshing it after every entry. An empty
  // list leaves the label alone.
  if (n > 0) {
    if (from == 0) storeEntry(0);
    engine::Text& label = textOn(listofWords);
    for (std::size_t i = std::max<std::size_t>(from, 1); i < n; ++i) storeEntry(i);
    label.setText(shownTail());
  }
  // One past the last index, which is at most kLastWordzIndex, so it fits the count.
  store.setInt(keys::kNumberOfWords, n == 0 ? 0 : static_cast<std::int32_t>(wordIndex_.back()) + 1);
  storedEntries_ = n;
  storedRevision_ = store.revision(keys::kWordzPrefix);
}

bool WordListDictionary::alreadyFound(const std::string& word) {
  if (!foundSet_) foundSet_.emplace().build(wordMemoryArray);
  return foundSet_->contains(wordMemoryArray, word);
}

// The words read as a list, "cat, dog, house" (the label breaks its lines after a comma), from
// the last one back until there is more than the label shows.
std::string WordListDictionary::shownTail() const {
  std::size_t first = wordMemoryArray.size(), bytes = 0;
  while (first > 0 && bytes < kShownTail) {
    --first;
    if (!wordMemoryArray[first].empty()) bytes += wordMemoryArray[first].size() + 2;
  }
  std::string text;
  text.reserve(bytes);
  for (std::size_t i = first; i < wordMemoryArray.size(); ++i) {
    const std::string& e = wordMemoryArray[i];
    if (e.empty()) continue;
    if (!text.empty()) text += ", ";
    text += e;
  }
  return text;
}

void WordListDictionary::ResetTheWords() {
  // Only the entries stored: an absent index has no entry to blank, whatever the count says.
  engine::Store& store = world().store();
  for (const std::string& key : store.keysStartingWith(keys::kWordzPrefix))
    if (keys::wordzIndex(key)) store.setText(key, "");
}

void WordListDictionary::addScoretoGPS() {
  engine::GameServices& games = world().services().games;
  if (!games.isSignedIn()) return;
  const std::int64_t score = world().store().getInt(keys::kBestScore);
  games.reportScore(score, leaderboard, [](bool) {});
}

engine::Sequence WordListDictionary::rightAlarm() {
  right->setActive(true);
  co_await engine::waitSeconds(kFeedbackSeconds);
  right->setActive(false);
}

engine::Sequence WordListDictionary::wrongAlarm() {
  wrong->setActive(true);
  co_await engine::waitSeconds(kFeedbackSeconds);
  wrong->setActive(false);
}

void WordListDictionary::adCheck() {
  // No advertisement during a daily run, and its words do not count towards one.
  if (DailyChallenge(world().store()).active()) return;
  adNumber = adNumber + 1;
  if (adNumber < 7) return;
  black->setActive(true);
  world().requireWithTag("interstitial").require<testGPGMenu>().showInterstitial();
  adNumber = 0;
}

void WordListDictionary::reflect(engine::Reflector& r) {
  r.field("wordToCheck", wordToCheck);
  r.field("totalScore", totalScore);
  r.field("colorKick", colorKick);
  r.field("createtheword", createtheword);
  r.field("listofWords", listofWords);
  r.field("rightWordtxt", rightWordtxt);
  r.field("right", right);
  r.field("wrong", wrong);
  r.field("bestScore", bestScore);
  r.field("rightWord", rightWord);
  r.field("wrongWord", wrongWord);
  r.field("black", black);
  r.operation("check", [this] { check(); });
  r.operation("createWord", [this] { createWord(); });
  r.operation("writeOutTheWords", [this] { writeOutTheWords(); });
  r.operation("ResetTheWords", [this] { ResetTheWords(); });
  r.operation("addScoretoGPS", [this] { addScoretoGPS(); });
  r.operation("adCheck", [this] { adCheck(); });
}

}  // namespace game
