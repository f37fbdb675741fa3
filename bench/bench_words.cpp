// The word list is cut again at every load of the play and letter wheel scenes, and every
// judged word is one linear scan of it. Both are measured on the shipped list, each beside
// a straightforward version (std::getline, trim, assigned into a vector of strings; a
// std::find over that vector) and beside the floor: one pass over the bytes that only finds
// the line ends. "Memory" starts from the bytes already read, "File" from the file on disk.
//
// The game's list reuses its buffers from one load to the next, so the straightforward loader
// does too: one vector and its strings are kept across iterations and assigned into, as a
// careful first version would keep them. The same loader into a fresh vector each time
// (BM_StraightforwardMemoryFirstLoad) also pays for taking its memory from the system and
// giving it back, and is shown only as that case. The floor is measured twice, eight bytes at a
// time and, on x86-64, sixteen at a time with SSE2; bench/table.py takes the faster.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#define WORDSLICE_BENCH_SSE2 1
#endif

#include "bench/support.h"
#include "engine/core/resources.h"
#include "game/words/word_list.h"

namespace {

using bench_support::shippedText;

bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// What a first version would write, keeping `words` and its strings from the last load: each
// trimmed line is assigned into the string already at its place (which keeps its buffer when it
// is large enough), and only a longer list grows the vector.
void straightforwardLoad(std::istream& in, std::vector<std::string>& words, std::string& line) {
  std::size_t n = 0;
  while (std::getline(in, line)) {
    std::size_t b = 0, e = line.size();
    while (b < e && isSpace(line[b])) ++b;
    while (e > b && isSpace(line[e - 1])) --e;
    if (e == b) continue;
    const std::string_view word(line.data() + b, e - b);
    if (n < words.size())
      words[n].assign(word);
    else
      words.emplace_back(word);
    ++n;
  }
  words.resize(n);
}

std::vector<std::string> straightforwardLoad(std::istream& in) {
  std::vector<std::string> words;
  std::string line;
  straightforwardLoad(in, words, line);
  return words;
}

// Finds every line end and nothing else, as fast as we know how: eight bytes at a time, as the
// game's own cutting does, writing down where each is (any loader has to learn that much) into
// a buffer kept between passes.
std::size_t lineEnds(std::string_view text, std::vector<std::uint32_t>& ends) {
  ends.resize(text.size() + 1);
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
  const auto zeroBytes = [](std::uint64_t y) { return ~(((y & kLow7) + kLow7) | y | kLow7); };
  std::size_t n = 0, i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, text.data() + i, 8);
    std::uint64_t found =
        zeroBytes(chunk ^ (kEachByte * '\n')) | zeroBytes(chunk ^ (kEachByte * '\r'));
    for (; found != 0; found &= found - 1)
      ends[n++] =
          static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(found)) / 8);
  }
  for (; i < text.size(); ++i)
    if (text[i] == '\n' || text[i] == '\r') ends[n++] = static_cast<std::uint32_t>(i);
  return n;
}

#if WORDSLICE_BENCH_SSE2
// The same, sixteen bytes at a time: one compare against '\n' and one against '\r', their
// bytes' top bits gathered into a mask, and each set bit one line end.
std::size_t lineEndsSse2(std::string_view text, std::vector<std::uint32_t>& ends) {
  ends.resize(text.size() + 1);
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  std::size_t n = 0, i = 0;
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i hit =
        _mm_or_si128(_mm_cmpeq_epi8(chunk, newline), _mm_cmpeq_epi8(chunk, carriageReturn));
    for (auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(hit)); mask != 0;
         mask &= mask - 1)
      ends[n++] = static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(mask)));
  }
  for (; i < text.size(); ++i)
    if (text[i] == '\n' || text[i] == '\r') ends[n++] = static_cast<std::uint32_t>(i);
  return n;
}
#endif

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::filesystem::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

bool haveList(benchmark::State& state) {
  if (!shippedText().empty()) return true;
  state.SkipWithError("assets/dictionary is missing or empty");
  return false;
}

void perByte(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(shippedText().size()));
}

// --- from the bytes in memory -------------------------------------------------------------

void BM_WordListMemory(benchmark::State& state) {
  if (!haveList(state)) return;
  std::size_t words = 0;
  for (auto _ : state) {
    const game::WordList list(shippedText());
    words = list.size();
    benchmark::DoNotOptimize(words);
  }
  perByte(state);
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_WordListMemory)->Unit(benchmark::kMicrosecond);

// The steady state: the stream, the vector and its strings are kept from one load to the next.
void BM_StraightforwardMemory(benchmark::State& state) {
  if (!haveList(state)) return;
  std::istringstream in;
  std::vector<std::string> list;
  std::string line;
  for (auto _ : state) {
    in.clear();
    in.str(shippedText());
    straightforwardLoad(in, list, line);
    benchmark::DoNotOptimize(list.data());
  }
  perByte(state);
  state.counters["words"] = static_cast<double>(list.size());
}
BENCHMARK(BM_StraightforwardMemory)->Unit(benchmark::kMicrosecond);

// The same loader into a fresh stream and vector each time, as at a process's first load: each
// load takes its memory anew and gives it back when the list goes.
void BM_StraightforwardMemoryFirstLoad(benchmark::State& state) {
  if (!haveList(state)) return;
  std::size_t words = 0;
  for (auto _ : state) {
    std::istringstream in(shippedText());
    const std::vector<std::string> list = straightforwardLoad(in);
    words = list.size();
    benchmark::DoNotOptimize(words);
  }
  perByte(state);
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_StraightforwardMemoryFirstLoad)->Unit(benchmark::kMicrosecond);

void BM_FloorMemory(benchmark::State& state) {
  if (!haveList(state)) return;
  std::vector<std::uint32_t> ends;
  for (auto _ : state) {
    std::size_t n = lineEnds(shippedText(), ends);
    benchmark::DoNotOptimize(n);
  }
  perByte(state);
}
BENCHMARK(BM_FloorMemory)->Unit(benchmark::kMicrosecond);

#if WORDSLICE_BENCH_SSE2
void BM_FloorSse2Memory(benchmark::State& state) {
  if (!haveList(state)) return;
  std::vector<std::uint32_t> ends, eightAtATime;
  const std::size_t found = lineEndsSse2(shippedText(), ends);
  if (found != lineEnds(shippedText(), eightAtATime) ||
      !std::equal(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(found),
                  eightAtATime.begin())) {
    state.SkipWithError("the two floors disagree on the line ends");
    return;
  }
  for (auto _ : state) {
    std::size_t n = lineEndsSse2(shippedText(), ends);
    benchmark::DoNotOptimize(n);
  }
  perByte(state);
}
BENCHMARK(BM_FloorSse2Memory)->Unit(benchmark::kMicrosecond);
#endif

// --- from the file ------------------------------------------------------------------------

// The game's own path: its resources read the file, the list is cut from them.
void BM_WordListFile(benchmark::State& state) {
  if (!haveList(state)) return;
  std::size_t words = 0;
  for (auto _ : state) {
    engine::Resources assets(WORDSLICE_SOURCE_ASSETS);
    const game::WordList list(*assets.text("dictionary"));
    words = list.size();
    benchmark::DoNotOptimize(words);
  }
  perByte(state);
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_WordListFile)->Unit(benchmark::kMicrosecond);

// The file is opened afresh each time; the vector and its strings are kept, as in memory.
void BM_StraightforwardFile(benchmark::State& state) {
  if (!haveList(state)) return;
  std::vector<std::string> list;
  std::string line;
  for (auto _ : state) {
    std::ifstream in(bench_support::dictionaryPath());
    straightforwardLoad(in, list, line);
    benchmark::DoNotOptimize(list.data());
  }
  perByte(state);
  state.counters["words"] = static_cast<double>(list.size());
}
BENCHMARK(BM_StraightforwardFile)->Unit(benchmark::kMicrosecond);

void BM_FloorFile(benchmark::State& state) {
  if (!haveList(state)) return;
  std::vector<std::uint32_t> ends;
  for (auto _ : state) {
    const std::string bytes = readWhole(bench_support::dictionaryPath());
    std::size_t n = lineEnds(bytes, ends);
    benchmark::DoNotOptimize(n);
  }
  perByte(state);
}
BENCHMARK(BM_FloorFile)->Unit(benchmark::kMicrosecond);

#if WORDSLICE_BENCH_SSE2
void BM_FloorSse2File(benchmark::State& state) {
  if (!haveList(state)) return;
  std::vector<std::uint32_t> ends;
  for (auto _ : state) {
    const std::string bytes = readWhole(bench_support::dictionaryPath());
    std::size_t n = lineEndsSse2(bytes, ends);
    benchmark::DoNotOptimize(n);
  }
  perByte(state);
}
BENCHMARK(BM_FloorSse2File)->Unit(benchmark::kMicrosecond);
#endif

// --- the membership test ------------------------------------------------------------------

// Judges `word` against the shipped list; `expected` guards against measuring the wrong case.
void containsCase(benchmark::State& state, std::string_view word, bool expected) {
  if (!haveList(state)) return;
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

void BM_StraightforwardContainsAbsent(benchmark::State& state) {
  if (!haveList(state)) return;
  std::istringstream in(shippedText());
  const std::vector<std::string> list = straightforwardLoad(in);
  const std::string word = "wordslyx";
  for (auto _ : state) {
    benchmark::DoNotOptimize(word);
    bool found = std::find(list.begin(), list.end(), word) != list.end();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_StraightforwardContainsAbsent)->Unit(benchmark::kMicrosecond);

// The scan stops at the first match: "abacus" is the sixteenth entry.
void BM_ContainsPresentNearStart(benchmark::State& state) {
  containsCase(state, "abacus", true);
}
BENCHMARK(BM_ContainsPresentNearStart);

}  // namespace

BENCHMARK_MAIN();
