#include "game/words/word_list.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_targets.h"
#include "game/words/lower_case.h"

namespace fuzz {

namespace {

bool isLineEnd(char c) {
  return c == '\n' || c == '\r';
}

bool isAsciiSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int wordList(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The list keeps its entries with their capitals made small, as the judge folds a word.
  const std::string small = game::lowerCase(text);
  const game::WordList list(text);
  if (list.size() > text.size()) std::abort();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string_view word = list[i];
    // Every entry is a trimmed, non-empty piece of one line of the text.
    if (word.empty() || isAsciiSpace(word.front()) || isAsciiSpace(word.back())) std::abort();
    for (const char c : word)
      if (isLineEnd(c)) std::abort();
    if (small.find(word) == std::string::npos) std::abort();
    if (!list.contains(word)) std::abort();
    if (list.entry(i) != word) std::abort();
  }
  if (list.contains("")) std::abort();
  // A piece of the text that is not an entry must scan the whole list without trouble.
  (void)list.contains(text.substr(0, text.size() / 2));
  return 0;
}

}  // namespace fuzz

WORDSLICE_FUZZ_ENTRY(fuzz::wordList)
