// "Words you could have made": the run summary builds one finder over the shipped list when it
// first shows (a scene start at the end of a run), then asks it once per kept submission. Both
// are measured on the shipped list, the build beside the word list's own build (every scene
// load does that one); the look-ups by the number of letters, since more letters
// let more entries past the letter-set test. BM_SummaryLines is the whole fill of a full
// summary: twenty submissions of eight letters, each line as the panel shows it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support.h"
#include "game/state/run_summary.h"
#include "game/words/word_finder.h"
#include "game/words/word_list.h"

namespace {

using bench_support::shippedText;

const game::WordList& shippedList() {
  static const game::WordList list(shippedText());
  return list;
}

void BM_BuildFinder(benchmark::State& state) {
  const game::WordList& list = shippedList();
  for (auto _ : state) {
    game::WordFinder finder(list);
    benchmark::DoNotOptimize(finder.size());
  }
}
BENCHMARK(BM_BuildFinder)->Unit(benchmark::kMillisecond);

// The reference: building the word list itself, which every load of a play scene does.
void BM_BuildWordList(benchmark::State& state) {
  const std::string& text = shippedText();
  for (auto _ : state) {
    game::WordList list(text);
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_BuildWordList)->Unit(benchmark::kMillisecond);

// Letters drawn the way a run cuts them: common letters often.
std::string lettersOf(std::size_t n) {
  static constexpr std::string_view kCut = "ETAOINSRHLDCUMFPGWYBVKXJQZEAIOTNSRLE";
  return std::string(kCut.substr(0, n));
}

void BM_LongestWords(benchmark::State& state) {
  const game::WordFinder finder(shippedList());
  const std::string letters = lettersOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(finder.longestWords(letters, 4));
}
BENCHMARK(BM_LongestWords)->Arg(3)->Arg(5)->Arg(8)->Arg(15)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_SummaryLines(benchmark::State& state) {
  const game::WordFinder finder(shippedList());
  std::vector<game::RunRecord::Submission> sent;
  for (std::size_t i = 0; i < game::RunRecord::kKeptSubmissions; ++i) {
    std::string letters = lettersOf(8);
    std::rotate(letters.begin(), letters.begin() + static_cast<std::ptrdiff_t>(i % 8),
                letters.end());
    sent.push_back({"x", letters, game::RunRecord::Verdict::notAWord});
  }
  for (auto _ : state) {
    std::string lines;
    for (const auto& s : sent) lines += game::RunSummary::couldHaveLine(finder, s);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_SummaryLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
