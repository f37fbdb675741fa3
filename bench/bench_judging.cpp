// One submitted word on the real play scene: a scan of the word list, and for a new valid word
// the score, the labels, the write-out of the whole found-word list to the store, and the
// end-of-frame commit of what changed to a real store file. The found-word list grows with
// every word a player finds, so new words are measured with 1,000, 5,000 and 20,000 found.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/local_game.h"
#include "bench/support.h"
#include "engine/store/sqlite_store.h"
#include "game/field/machine_pop.h"
#include "game/words/word_list.h"
#include "game/words/word_list_dictionary.h"

namespace {

using game::WordListDictionary;

// The play scene's menu on a store file holding `found` found words.
struct Rig {
  bench_support::TempStoreFile file{"judging"};
  std::unique_ptr<app::LocalGame> game;
  WordListDictionary* judge = nullptr;
  game::WordList list{bench_support::shippedText()};
  bench_support::NewWords newWords{list};

  explicit Rig(std::int32_t found) {
    game = bench_support::gameWithFoundWords(file, found);
    game::MachinePop::playNow = 0;
    game->start("Start");
    game->step();
    judge = &game->world().requireWithTag("Machine").require<WordListDictionary>();
  }

  void judge1(const std::string& word) {
    judge->wordToCheck = word;
    judge->check();
    game->world().commitStore();
  }

  // Lets the feedback sequences of earlier judgements run out, so they do not pile up.
  void settle() {
    for (int i = 0; i < 66; ++i) game->step();
  }
};

void BM_JudgeAbsentWord(benchmark::State& state) {
  if (bench_support::shippedText().empty()) {
    state.SkipWithError("assets/dictionary is missing or empty");
    return;
  }
  Rig rig(0);
  std::int64_t n = 0;
  for (auto _ : state) {
    rig.judge1("wordslyx");
    if (++n % 256 == 0) {
      state.PauseTiming();
      rig.settle();
      state.ResumeTiming();
    }
  }
  if (rig.judge->colorKick != 0) state.SkipWithError("the absent word was judged valid");
}
BENCHMARK(BM_JudgeAbsentWord)->Unit(benchmark::kMicrosecond);

// A fixed number of words, so that the found-word list grows by at most a few percent.
void BM_JudgeNewWord(benchmark::State& state) {
  if (bench_support::shippedText().empty()) {
    state.SkipWithError("assets/dictionary is missing or empty");
    return;
  }
  Rig rig(static_cast<std::int32_t>(state.range(0)));
  std::int64_t n = 0, scored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string word = rig.newWords.next();
    rig.judge->totalScore = 0;
    state.ResumeTiming();
    rig.judge1(word);
    if (rig.judge->totalScore > 0) ++scored;
    if (++n % 64 == 0) {
      state.PauseTiming();
      rig.settle();
      state.ResumeTiming();
    }
  }
  state.counters["found"] = static_cast<double>(rig.judge->foundWords().size());
  state.counters["new"] = static_cast<double>(scored);
}
BENCHMARK(BM_JudgeNewWord)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
