#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/sequence.h"
#include "game/state/run_record.h"
#include "game/words/word_finder.h"

namespace game {

// The summary of the run that just ended, on the panel object that carries it: in the slicing
// field's menu, over the play menu; in the letter wheel, inside its end menu. When the object
// starts (the scene's start, or the end menu opening) it shows the figures of its kind's run
// (`run`: "field" or "wheel") when that run has ended and not been dismissed, and otherwise
// hides itself at once, so the menu looks as it always did.
//
// Beside each kept submission it names the longest words of the word list on `judge` that the
// same letters could have spelled, at most kShownWords of them, or says that the player's word
// was already the longest. The finder over the word list is built the first time a summary is
// shown, once per loaded list (a few milliseconds on the shipped list, measured in
// bench/bench_finder.cpp), never on a scene start without a summary to show.
//
// `dismiss` (bound to the panel's own button: one tap, or Escape) forgets the ended run and
// hides the panel; beginning the next run forgets it as well. The button on the panel's object
// takes no tap for the first kTapGraceSeconds of game time: a run often ends in the middle of
// a swipe, and the swipe's release must not close the summary before it is read.
class WordListDictionary;

// Adds the word `judge` has just judged to `record`, with the letters it was spelled from:
// `foundBefore` is the size of the judge's found-word list before the check, so a list that
// grew means a new word. A word without a letter (a submission of nothing) is not kept.
void recordJudgement(RunRecord record, const WordListDictionary& judge, std::size_t foundBefore,
                     std::string_view letters);

class RunSummary : public engine::Cloneable<RunSummary> {
 public:
  static constexpr std::string_view kTypeName = "RunSummary";
  static constexpr std::size_t kShownWords = 3;
  static constexpr double kTapGraceSeconds = 0.75;

  std::string run = "field";
  // The object carrying the WordListDictionary whose list the suggestions come from.
  engine::Ref judge;
  // Objects carrying an engine::Text: the figures, the caption over the submissions, and one
  // line per submission shown, top to bottom. The panel shows the last lines.size() kept
  // submissions, oldest first (the caption says when more were sent); unused lines are empty.
  engine::Ref figures;
  engine::Ref caption;
  std::vector<engine::Ref> lines;

  void onStart() override;
  void dismiss();

  void reflect(engine::Reflector& r) override;

  // The caption over `shown` of `sent` submissions.
  static std::string captionText(std::size_t shown, std::int32_t sent);
  // The figures' text for a run of `kind`.
  static std::string figuresText(RunRecord::Kind kind, const RunRecord::Figures& f);
  // One submission's line: its word, what it was judged, and the words its letters could have
  // made ("tea: could have made mate, meat, tame").
  static std::string couldHaveLine(const WordFinder& finder, const RunRecord::Submission& s);

 private:
  RunRecord::Kind kind() const;
  void show();
  engine::Sequence acceptTapsSoon();

  // Built on first use; a copy of the component builds its own, for its own judge.
  struct FinderCache {
    std::unique_ptr<WordFinder> finder;
    FinderCache() = default;
    FinderCache(const FinderCache&) {}
    FinderCache& operator=(const FinderCache&) { return *this; }
  };
  FinderCache finder_;
};

}  // namespace game
