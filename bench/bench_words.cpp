// The word list is parsed again at every load of the play and letter wheel scenes, and every
// judged word is one linear scan of it, so both costs are measured on the shipped list.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/resources.h"
#include "game/words/word_list.h"

namespace {

// The shipped word list, read once, the way the game reads it.
const std::string& shippedText() {
  static const std::string text = [] {
    engine::Resources assets(WORDSLICE_SOURCE_ASSETS);
    return std::string(assets.text("dictionary").value_or(""));
  }();
  return text;
}

void BM_LoadShippedList(benchmark::State& state) {
  const std::string& text = shippedText();
  if (text.empty()) {
    state.SkipWithError("assets/dictionary is missing or empty");
    return;
  }
  std::size_t words = 0;
  for (auto _ : state) {
    const game::WordList list(text);
    words = list.size();
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_LoadShippedList)->Unit(benchmark::kMicrosecond);

// Judges `word` against the shipped list; `expected` guards against measuring the wrong case.
void containsCase(benchmark::State& state, std::string_view word, bool expected) {
  const game::WordList list(shippedText());
  if (list.contains(word) != expected) {
    state.SkipWithError("the chosen word does not fit this case");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(word);
    bool found = list.contains(word);
    benchmark::DoNotOptimize(found);
  }
  state.counters["entries"] = static_cast<double>(list.size());
}

// Worst case: no match, so the whole list is scanned. Eight letters is the commonest length in
// the list, which makes the most entries reach the character compare.
void BM_ContainsAbsent(benchmark::State& state) {
  containsCase(state, "wordslyx", false);
}
BENCHMARK(BM_ContainsAbsent)->Unit(benchmark::kMicrosecond);

// The scan stops at the first match: "abacus" is the sixteenth entry.
void BM_ContainsPresentNearStart(benchmark::State& state) {
  containsCase(state, "abacus", true);
}
BENCHMARK(BM_ContainsPresentNearStart);

}  // namespace

BENCHMARK_MAIN();
