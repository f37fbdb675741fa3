#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/book/book_index.h"
#include "game/book/list_scroll.h"

namespace game {

// The word book ("Book"): every word the player has found, read from the store when the scene
// loads, in the order last chosen (kept in the store) and under a filter by first letter and
// by length. Above the list, the figures of the words listed (the filters applied): how many,
// of how many in the book when a filter is on, their letters and the longest of them. Each
// row gives a word and its length and points.
//
// Only `rows.size()` rows exist, whatever the number of words: scrolling refills them. The
// list scrolls by the mouse wheel, by dragging on `list` (the row under the finger follows
// it), and by the keys Up and Down (a row), Page Up and Page Down (a page), Home and End.
//
// Scene contract: `rows` are the row objects, top first, each with the children "Word" and
// "Detail" holding a Text; `list` is the element they lie in (its height over the number of
// rows is a row's height); `figures`, `longest`, `place` (which rows show, "14–26 of 2,345")
// and `lengthLabel` hold a Text, as does `note`, over the list, which says why it is empty (no
// word yet, or none under the filters); `sortButtons` are the buttons of the three orders
// (alphabetical, longest, newest), `letterButtons` those of the first-letter filter (all,
// then A to Z): the chosen one is drawn in `chosenColor`, the others in `otherColor`, and a
// letter with no word in the book cannot be pressed. Any of them may be left out.
//
// On a phone the 27 letters are too many for one row a thumb can use: they lie on
// `letterPanel`, over the list, which `openLetters` shows (with them) and choosing a letter,
// or `closeLetters`, puts away; `letterChoice` is the label of the button that opens it
// ("LETTER: ALL", "LETTER: S"). Without a panel the letters simply stay where they are.
class WordBook : public engine::Cloneable<WordBook> {
 public:
  static constexpr std::string_view kTypeName = "WordBook";
  static constexpr std::size_t kLetterChoices = 27;  // all, then A to Z

  engine::Ref list;
  std::vector<engine::Ref> rows;
  engine::Ref figures;
  engine::Ref longest;
  engine::Ref place;
  engine::Ref note;
  engine::Ref lengthLabel;
  std::vector<engine::Ref> sortButtons;
  std::vector<engine::Ref> letterButtons;
  engine::Ref letterPanel;
  engine::Ref letterChoice;
  engine::Color chosenColor{1.0f, 0.82f, 0.4f, 1};
  engine::Color otherColor{0.39f, 0.45f, 0.55f, 1};

  void onLoad() override;
  void onUpdate() override;

  void sortAlphabetical() { choose(BookOrder::Alphabetical); }
  void sortLongest() { choose(BookOrder::Longest); }
  void sortNewest() { choose(BookOrder::Newest); }
  // 0 for every letter, else 'a' to 'z'.
  void chooseLetter(char letter);
  void openLetters() { showLetters(true); }
  void closeLetters() { showLetters(false); }
  // Steps the length filter through all and the lengths present, wrapping round.
  void nextLength() { stepLength(1); }
  void previousLength() { stepLength(-1); }

  const BookIndex& index() const { return index_; }
  const ListScroll& scroll() const { return scroll_; }

  void reflect(engine::Reflector& r) override;

 private:
  void choose(BookOrder order);
  void stepLength(int step);
  // After the order or a filter changed: the list from its top, the header, the buttons.
  void relisted();
  void showHeader();
  void showButtons();
  void showRows();
  void showLetters(bool shown);
  void readInput();

  BookIndex index_;
  ListScroll scroll_;
  bool dragging_ = false;
  float dragFrom_ = 0;  // the pointer's height when the drag began, screen pixels
  std::size_t shownTop_ = static_cast<std::size_t>(-1);  // the top the rows were filled for
};

}  // namespace game
