#include "game/state/run_summary.h"

#include <algorithm>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/words/word_list_dictionary.h"

namespace game {

namespace {

std::string joined(const std::vector<std::string_view>& words) {
  std::string out;
  for (const std::string_view w : words) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

}  // namespace

void recordJudgement(RunRecord record, const WordListDictionary& judge, std::size_t foundBefore,
                     std::string_view letters) {
  const std::string& word = judge.wordToCheck;
  if (word.empty()) return;
  const bool added = judge.foundWords().size() > foundBefore;
  RunRecord::Verdict verdict = RunRecord::Verdict::notAWord;
  if (judge.colorKick == 1)
    verdict = added ? RunRecord::Verdict::newWord : RunRecord::Verdict::alreadyFound;
  record.addSubmission(word, letters, verdict, added ? judge.totalScore : 0);
}

RunRecord::Kind RunSummary::kind() const {
  return run == "wheel" ? RunRecord::Kind::wheel : RunRecord::Kind::field;
}

void RunSummary::onStart() {
  if (RunRecord(world().store(), kind()).ended())
    show();
  else
    object().setActive(false);
}

void RunSummary::show() {
  const RunRecord record(world().store(), kind());
  figures->require<engine::Text>().setText(figuresText(kind(), record.figures()));
  const std::vector<RunRecord::Submission> sent = record.submissions();
  std::string lines;
  if (sent.empty()) {
    lines = "No word was sent this time.";
  } else {
    std::unique_ptr<WordFinder>& finder = finder_.finder;
    if (!finder)
      finder = std::make_unique<WordFinder>(judge->require<WordListDictionary>().words());
    for (const RunRecord::Submission& s : sent) {
      if (!lines.empty()) lines += '\n';
      lines += couldHaveLine(*finder, s);
    }
  }
  couldHave->require<engine::Text>().setText(lines);
}

void RunSummary::dismiss() {
  RunRecord(world().store(), kind()).dismiss();
  object().setActive(false);
}

std::string RunSummary::figuresText(RunRecord::Kind kind, const RunRecord::Figures& f) {
  std::string text =
      "Words found: " + std::to_string(f.words) + "\nPoints: " + std::to_string(f.points);
  text += "\nBest word: ";
  text += f.best.empty() ? "none" : f.best + " (" + std::to_string(f.bestPoints) + ")";
  if (kind == RunRecord::Kind::field)
    text +=
        "\nTiles cut: " + std::to_string(f.tiles) + "\nCoins caught: " + std::to_string(f.coins);
  else
    text += "\nRounds: " + std::to_string(f.rounds);
  return text;
}

std::string RunSummary::couldHaveLine(const WordFinder& finder, const RunRecord::Submission& s) {
  // One more than is shown, since the player's own word is among them when it is a word.
  std::vector<std::string_view> words = finder.longestWords(s.letters, kShownWords + 1);
  words.erase(std::remove(words.begin(), words.end(), std::string_view(s.word)), words.end());
  // Only the longest: a shorter word beside them is no news.
  if (!words.empty()) {
    const std::size_t longest = words.front().size();
    words.erase(std::find_if(words.begin(), words.end(),
                             [longest](std::string_view w) { return w.size() < longest; }),
                words.end());
  }
  if (words.size() > kShownWords) words.resize(kShownWords);

  std::string line = s.word;
  if (s.verdict == RunRecord::Verdict::alreadyFound) line += " (had it)";
  if (s.verdict == RunRecord::Verdict::notAWord) line += " (not a word)";
  if (s.verdict != RunRecord::Verdict::notAWord) {
    if (words.empty() || words.front().size() < s.word.size())
      return line + ": already the longest";
    if (words.front().size() == s.word.size())
      return line + ": already the longest; also " + joined(words);
  }
  if (words.empty()) return line + ": no word in these letters";
  return line + ": could have made " + joined(words);
}

void RunSummary::reflect(engine::Reflector& r) {
  r.choice("run", run, {"field", "wheel"});
  r.field("judge", judge);
  r.field("figures", figures);
  r.field("couldHave", couldHave);
  r.operation("dismiss", [this] { dismiss(); });
}

}  // namespace game
