// One submitted word costs a scan of the word list plus, for a valid word, a write-out of the
// whole found-word list to the store, which grows with every word a player finds. These
// measure a whole judgement on the shipped list, including the labels and the store.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/resources.h"
#include "engine/ui/text.h"
#include "game/state/keys.h"
#include "game/words/word_list_dictionary.h"
#include "tests/support/test_world.h"

namespace {

using game::WordListDictionary;

// The shipped word list, read once, the way the game reads it.
const std::string& shippedText() {
  static const std::string text = [] {
    engine::Resources assets(WORDSLICE_SOURCE_ASSETS);
    return std::string(assets.text("dictionary").value_or(""));
  }();
  return text;
}

// The judging on its object with every label and marker, on the shipped list, with
// `foundWords` entries already in the found-word list.
struct Rig {
  testing_support::TestWorld t;
  WordListDictionary* dict = nullptr;

  explicit Rig(std::int32_t foundWords) {
    t.resources.put("dictionary", shippedText());
    t.store.setInt(game::keys::kNumberOfWords, foundWords);
    for (std::int32_t i = 0; i < foundWords; ++i)
      t.store.setText(game::keys::wordz(static_cast<std::size_t>(i)), "word" + std::to_string(i));
    engine::World& w = t.w();
    auto label = [&](const char* name) {
      engine::Object& o = w.createObject(name);
      o.add<engine::Text>();
      return &o;
    };
    engine::Object* entry = label("Entry");
    engine::Object* found = label("Found");
    engine::Object* result = label("Result");
    engine::Object* score = label("Score");
    engine::Object& right = w.createObject("Right");
    engine::Object& wrong = w.createObject("Wrong");
    engine::Object& machine = w.createObject("Machine");
    machine.add<engine::AudioSource>();
    dict = &machine.add<WordListDictionary>();
    dict->createtheword = entry;
    dict->listofWords = found;
    dict->rightWordtxt = result;
    dict->bestScore = score;
    dict->right = right;
    dict->wrong = wrong;
    for (engine::Object* o : w.roots()) w.awaken(*o);
    t.frame();
  }

  // Lets the feedback sequences of earlier judgements run out, so they do not pile up.
  void settle() {
    t.runFor(1.1);
    t.w().audio().clearHistory();
  }
};

void judgeRepeatedly(benchmark::State& state, const std::string& word, bool valid) {
  if (shippedText().empty()) {
    state.SkipWithError("assets/dictionary is missing or empty");
    return;
  }
  Rig rig(static_cast<std::int32_t>(state.range(0)));
  rig.dict->wordToCheck = word;
  rig.dict->check();
  if ((rig.dict->colorKick == 1) != valid) {
    state.SkipWithError("the chosen word does not fit this case");
    return;
  }
  std::int64_t n = 0;
  for (auto _ : state) {
    rig.dict->wordToCheck = word;
    rig.dict->check();
    if (++n % 256 == 0) {
      state.PauseTiming();
      rig.settle();
      state.ResumeTiming();
    }
  }
  state.counters["found"] = static_cast<double>(rig.dict->foundWords().size());
}

// An invalid word: the whole list is scanned; the found-word list is not written.
void BM_CheckInvalidWord(benchmark::State& state) {
  judgeRepeatedly(state, "wordslyx", false);
}
BENCHMARK(BM_CheckInvalidWord)->Arg(0)->Unit(benchmark::kMicrosecond);

// An already-found word near the end of the list: nearly a whole scan, then the found-word
// list is written out, so the cost grows with the number of words found.
void BM_CheckAlreadyFoundWord(benchmark::State& state) {
  judgeRepeatedly(state, "zoology", true);
}
BENCHMARK(BM_CheckAlreadyFoundWord)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
