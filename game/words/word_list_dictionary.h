#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/sequence.h"
#include "game/state/run_record.h"
#include "game/words/found_word_set.h"
#include "game/words/word_list.h"

namespace game {

// The word judging: owns the word list, judges submitted words against it, scores new ones
// into the cumulative score, keeps the player's found-word list in memory and in the store,
// shows the outcome on its labels, markers and sounds, and reports the cumulative score to
// the leaderboard.
//
// Callers assign the lower-cased word to `wordToCheck` and call check(); the outcome stays in
// `colorKick` (1 valid, 0 invalid). The object carrying it needs an engine::AudioSource, and
// every reference below must be set in the scene; a missing one ends the step that reaches
// for it with the engine's fault report.
// How a word of a daily run was judged, and the points it made.
struct DailyJudgement {
  RunRecord::Verdict verdict = RunRecord::Verdict::notAWord;
  std::int32_t points = 0;
};

class WordListDictionary : public engine::Cloneable<WordListDictionary> {
 public:
  static constexpr std::string_view kTypeName = "WordListDictionary";

  WordListDictionary();

  // --- fields, in the class's declaration order -----------------------------------------
  // The word the next check() judges.
  std::string wordToCheck;

 private:
  // The word list, in file order; built by the load step.
  WordList wordArray;
  // The found words in the order found; may hold empty entries left by ResetTheWords().
  std::vector<std::string> wordMemoryArray;
  // The found-word index of each entry above, ascending: its position, unless the restored
  // store skipped indices. A new word takes the one after the last.
  std::vector<std::uint32_t> wordIndex_;
  // The "dictionary" text once loaded, nothing when it could not be. Used only during the
  // load step (the word list keeps its own copy of the text).
  std::optional<std::string_view> MytextAsset;

 public:
  // Points of the last new valid word.
  std::int32_t totalScore = 0;
  // 1 after a valid word, 0 after an invalid one.
  std::int32_t colorKick = 0;
  // Objects carrying an engine::Text: the word-entry text (source of createWord(), cleared
  // after an invalid word), the found-words label, the result label.
  engine::Ref createtheword;
  engine::Ref listofWords;
  engine::Ref rightWordtxt;
  // Markers shown for one second after a valid / an invalid word.
  engine::Ref right;
  engine::Ref wrong;
  // Object carrying the score label's engine::Text.
  engine::Ref bestScore;
  // Clip names, played once through this object's audio source.
  std::string rightWord;
  std::string wrongWord;
  // The dark cover put up before an interstitial advertisement.
  engine::Ref black;
  // The advertising counter: one value for the whole game, surviving scene loads; one per
  // thread, as each thread runs one game.
  static inline thread_local std::int32_t adNumber = 0;

 private:
  // The leaderboard that receives the cumulative score; fixed at construction.
  std::string leaderboard;

 public:
  // --- steps ------------------------------------------------------------------------------
  // Load step: builds the word list from the "dictionary" text resource, then restores the
  // found-word list from the store's found-word entries (keys::storedFoundWordEntries). Without the
  // resource (missing or unreadable) it says so in one sentence naming the file (a notice of the
  // log, and the result label) and stops: every word is then invalid and the found-word list stays
  // empty (the store is not touched). A list without a word is said the same way, and the found
  // words are restored.
  void onLoad() override;
  // Scene-start step: the score label shows the cumulative score as a bare number.
  void onStart() override;

  // --- operations -------------------------------------------------------------------------
  // wordToCheck := the word-entry text, unchanged (no case folding, no trimming).
  void createWord();
  // Judges wordToCheck (see the .cpp for the exact order of effects).
  void check();
  // Judges wordToCheck in a daily run: against the same list, at the same points, but a word
  // scores once per daily run and goes to the run's words (game::DailyChallenge), never to the
  // found-word list, the cumulative score or the leaderboard.
  DailyJudgement checkDaily();
  // Stores every found-word entry under its index and their count (one past the last index),
  // and shows the non-empty ones.
  void writeOutTheWords();
  // Blanks every stored found-word entry; the count, the in-memory list and the labels stay.
  void ResetTheWords();
  // Reports the cumulative score to the leaderboard when the player is signed in.
  void addScoretoGPS();
  // The advertising counter: every seventh call puts up the cover and asks for an
  // interstitial. Bound to controls so that a player's action counts.
  void adCheck();

  void reflect(engine::Reflector& r) override;

  // --- read-only views, for scenario dumps and tests --------------------------------------
  const WordList& words() const { return wordArray; }
  const std::vector<std::string>& foundWords() const { return wordMemoryArray; }
  bool wordListLoaded() const { return MytextAsset.has_value(); }
  const std::string& leaderboardId() const { return leaderboard; }

 private:
  bool checkWord(std::string_view word) const;
  // The found-words label, with the daily run's words.
  void showDailyWords();
  void tellWordListProblem(const std::string& sentence);
  engine::Sequence rightAlarm();
  engine::Sequence wrongAlarm();

  // Whether `word` is among the found words: a set of them, made at the first question of a
  // scene (so a scene load copies nothing) and kept up to date as words are found.
  bool alreadyFound(const std::string& word);
  // The found-words label's text: the list's last words, as many as the label can show and
  // more, since the label shows the tail of its text; it never grows with the whole list.
  std::string shownTail() const;
  static constexpr std::size_t kShownTail = 600;  // bytes, several lines more than the label has

  // What the last write-out (or the restore) left behind, so that the next one skips what it
  // would only write again: the first storedEntries_ entries are in the store as of the store's
  // revision storedRevision_ of the found-word keys (0: not known).
  std::size_t storedEntries_ = 0;
  std::uint64_t storedRevision_ = 0;
  std::optional<FoundWordSet> foundSet_;
};

}  // namespace game
