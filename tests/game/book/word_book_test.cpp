/*
 * Drives the word book scene through its stored entries, its buttons and raw input, then reads
 * back the labels the player would see. Each test writes its entries to the store before load().
 * Clicks are checked straight away, while keys, wheel and pointer events are queued on the input
 * and followed by a frame before the result is read. Row labels are numbered by their place on
 * screen, so which word a row shows depends on the order, the filters and the scroll position
 * together.
 */
#include "game/book/word_book.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "game/register.h"
#include "game/state/keys.h"
#include "tests/support/game_scene_test.h"

namespace {

using Key = engine::Input::Key;

// The real word book scene on a memory store holding the given found-word entries.
struct WordBookTest : testing_support::GameSceneTest {
  WordBookTest() : GameSceneTest("Book") {}

  void store(const std::vector<std::string>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      t.store.setText(game::keys::wordz(i), entries[i]);
    // The count covers empty entries too: {"", ""} stores 2, so the book has to skip the blanks
    // itself rather than trust this number.
    t.store.setInt(game::keys::kNumberOfWords, static_cast<std::int32_t>(entries.size()));
  }
  // n words "w00000", "w00001", ... found in that order.
  void storeNumbered(std::size_t n) {
    // Zero padding makes alphabetical order equal to found order, so the word in a row also tells
    // its index. n may be at most 100000: a six-digit index would wrap the unsigned 5 -
    // digits.size().
    std::vector<std::string> words;
    for (std::size_t i = 0; i < n; ++i) {
      std::string digits = std::to_string(i);
      words.push_back("w" + std::string(5 - digits.size(), '0') + digits);
    }
    store(words);
  }
  std::string word(int row) { return label("Canvas/List/Row" + std::to_string(row) + "/Word"); }
  std::string detail(int row) { return label("Canvas/List/Row" + std::to_string(row) + "/Detail"); }
  // Looked up anew at each call, so it still finds the book after a second load().
  game::WordBook& book() { return obj("Book").require<game::WordBook>(); }
  void key(Key k) {
    t.w().input().keyPressed(k);
    t.frame();
  }
  std::size_t top() { return book().scroll().top(); }
};

TEST_F(WordBookTest, ListsTheFoundWordsWithTheirFiguresSkippingEmptyEntries) {
  store({"tea", "", "meat", "team", "", "at"});
  load();
  // The two blanks count nowhere: 3 + 4 + 4 + 2 = 13 letters in 4 words.
  EXPECT_EQ(label("Canvas/Figures"), "4 words · 13 letters");
  // "team" is as long as "meat"; on a tie just one of them is named.
  EXPECT_EQ(label("Canvas/Longest"), "Longest: meat (4 letters)");
  EXPECT_EQ(label("Canvas/Place"), "1–4 of 4");
  const std::vector<std::string> words = {"at", "meat", "tea", "team"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(word(i), words[static_cast<std::size_t>(i)]);
  // Ten points a letter: 2 letters give 20, 4 give 40.
  EXPECT_EQ(detail(0), "2 letters · 20 points");
  EXPECT_EQ(detail(3), "4 letters · 40 points");
  // Rows past the last word stay in the scene with blank labels.
  EXPECT_EQ(word(4), "");
  EXPECT_EQ(detail(4), "");
  EXPECT_EQ(label("Canvas/List/Note"), "");
}

TEST_F(WordBookTest, AnEmptyBookSaysSo) {
  store({"", ""});
  load();
  EXPECT_EQ(label("Canvas/Figures"), "No words yet");
  EXPECT_EQ(label("Canvas/Longest"), "");
  EXPECT_EQ(label("Canvas/List/Note"), "Every new word you find is kept here.");
  EXPECT_EQ(word(0), "");
  EXPECT_EQ(label("Canvas/Place"), "");
  // Every letter but "all" is closed, and the keys scroll nothing.
  EXPECT_TRUE(obj("Canvas/LetterAll").require<engine::Button>().interactable);
  EXPECT_FALSE(obj("Canvas/LetterA").require<engine::Button>().interactable);
  key(Key::End);
  EXPECT_EQ(top(), 0u);
}

TEST_F(WordBookTest, SortButtonsReorderAndTheOrderIsRemembered) {
  store({"tea", "meat", "at", "teams"});
  load();
  EXPECT_EQ(word(0), "at");
  ASSERT_TRUE(click("Canvas/SortLongest"));
  EXPECT_EQ(word(0), "teams");
  EXPECT_EQ(word(3), "at");
  EXPECT_EQ(t.store.getInt(game::keys::kBookOrder), 1);
  ASSERT_TRUE(click("Canvas/SortNewest"));
  // "teams" leads in both the longest and the newest order; row 1 tells them apart, as longest
  // first would put "meat" there.
  EXPECT_EQ(word(0), "teams");
  EXPECT_EQ(word(1), "at");
  EXPECT_EQ(word(3), "tea");
  // The chosen order is drawn as chosen.
  const game::WordBook& b = book();
  EXPECT_EQ(obj("Canvas/SortNewest").require<engine::Image>().color, b.chosenColor);
  EXPECT_EQ(obj("Canvas/SortAlphabetical").require<engine::Image>().color, b.otherColor);
  // Opened again, the book keeps the order.
  load();
  EXPECT_EQ(word(0), "teams");
  // Row 0 alone would also fit the longest order, so the order itself is checked.
  EXPECT_EQ(book().index().order(), game::BookOrder::Newest);
}

TEST_F(WordBookTest, LetterAndLengthFiltersNarrowTheListAndTheFigures) {
  store({"tea", "meat", "at", "team", "", "eat", "teams"});
  load();
  EXPECT_FALSE(obj("Canvas/LetterT").activeInHierarchy()) << "the letters wait behind LETTER";
  ASSERT_TRUE(click("Canvas/LetterButton"));
  EXPECT_TRUE(obj("Canvas/LetterPanel").activeInHierarchy());
  EXPECT_FALSE(obj("Canvas/LetterB").require<engine::Button>().interactable);
  EXPECT_FALSE(click("Canvas/LetterB")) << "a letter with no word cannot be pressed";
  ASSERT_TRUE(click("Canvas/LetterT"));
  EXPECT_FALSE(obj("Canvas/LetterPanel").activeInHierarchy()) << "a letter chosen puts them away";
  EXPECT_EQ(label("Canvas/LetterButton/Label"), "LETTER: T");
  // tea, team and teams: 3 + 4 + 5 = 12 letters, out of the 6 words that are not blank.
  EXPECT_EQ(label("Canvas/Figures"), "3 of 6 words · 12 letters");
  EXPECT_EQ(label("Canvas/Longest"), "Longest: teams (5 letters)");
  EXPECT_EQ(word(0), "tea");
  EXPECT_EQ(word(3), "");
  // Lengths of t-words: 3, 4, 5; the filter steps through them and back round to all.
  EXPECT_EQ(label("Canvas/LengthLabel"), "ALL LENGTHS");
  ASSERT_TRUE(click("Canvas/LengthNext"));
  EXPECT_EQ(label("Canvas/LengthLabel"), "3 LETTERS");
  EXPECT_EQ(word(0), "tea");
  EXPECT_EQ(word(1), "");
  // Two steps back from 3 letters: the first reaches all lengths, the second wraps to the longest,
  // 5.
  ASSERT_TRUE(click("Canvas/LengthPrevious"));
  ASSERT_TRUE(click("Canvas/LengthPrevious"));
  EXPECT_EQ(label("Canvas/LengthLabel"), "5 LETTERS");
  EXPECT_EQ(label("Canvas/Figures"), "1 of 6 words · 5 letters");
  ASSERT_TRUE(click("Canvas/LengthNext"));
  EXPECT_EQ(label("Canvas/LengthLabel"), "ALL LENGTHS");
  // Choosing T closed the panel, so it has to be opened again before "all" can be clicked.
  ASSERT_TRUE(click("Canvas/LetterButton"));
  ASSERT_TRUE(click("Canvas/LetterAll"));
  EXPECT_EQ(label("Canvas/LetterButton/Label"), "LETTER: ALL");
  EXPECT_EQ(label("Canvas/Figures"), "6 words · 21 letters");
}

TEST_F(WordBookTest, KeysScrollByRowPageAndToTheEnds) {
  storeNumbered(40);  // 13 rows show at a time
  load();
  EXPECT_EQ(word(0), "w00000");
  struct Step {
    Key key;
    std::size_t top;
  };
  // The steps build on each other, each starting from the top the last one left. The furthest top
  // is 40 - 13 = 27, so the third PageDown stops there instead of at 39, and PageUp from it gives
  // 27 - 13 = 14.
  const Step steps[] = {{Key::Down, 1},      {Key::Down, 2},      {Key::Up, 1},
                        {Key::Up, 0},        {Key::Up, 0},        {Key::PageDown, 13},
                        {Key::PageDown, 26}, {Key::PageDown, 27}, {Key::Down, 27},
                        {Key::Home, 0},      {Key::End, 27},      {Key::PageUp, 14}};
  for (const Step& s : steps) {
    key(s.key);
    SCOPED_TRACE(std::string(engine::Input::keyName(s.key)));
    EXPECT_EQ(top(), s.top);
    const std::string digits = std::to_string(s.top);
    EXPECT_EQ(word(0), "w" + std::string(5 - digits.size(), '0') + digits);
  }
  key(Key::End);
  // The last of the 13 rows holds index 27 + 12 = 39; the place label counts from one, hence
  // 28–40.
  EXPECT_EQ(word(12), "w00039");
  EXPECT_EQ(label("Canvas/Place"), "28–40 of 40");
}

TEST_F(WordBookTest, TheWheelAndADragScrollTheRows) {
  storeNumbered(40);
  load();
  t.w().input().scrolled(-2);  // towards the player: three rows a notch further down
  t.frame();
  EXPECT_EQ(top(), 6u);
  t.w().input().scrolled(1);
  t.frame();
  EXPECT_EQ(top(), 3u);

  // Drag the list up by two rows' height: two later rows come into view.
  const engine::ScreenRect r = t.w().ui().screenRect(obj("Canvas/List"));
  // The list's height is shared by its 13 rows, so drags can be measured in rows whatever the
  // screen size.
  const float row = r.h / 13;
  const engine::Vec2 at{r.x + r.w / 2, r.y + r.h / 2};
  t.w().input().pointerDown(at);
  t.frame();
  // Screen y grows upwards, so adding to it drags the list up: top goes from 3 to 5.
  t.w().input().pointerMove({at.x, at.y + row * 2});
  t.frame();
  EXPECT_EQ(top(), 5u);
  t.w().input().pointerMove({at.x, at.y - row * 30});  // far down: stops at the top
  t.frame();
  EXPECT_EQ(top(), 0u);
  t.w().input().pointerUp({at.x, at.y - row * 30});
  t.frame();
  // Released, the pointer no longer moves the list.
  t.w().input().pointerMove({at.x, at.y + row * 5});
  t.frame();
  EXPECT_EQ(top(), 0u);

  // A press outside the list (on the title) drags nothing.
  const engine::ScreenRect title = t.w().ui().screenRect(obj("Canvas/Title"));
  t.w().input().pointerDown({title.x + 5, title.y + 5});
  t.frame();
  t.w().input().pointerMove({title.x + 5, title.y + 5 + row * 4});
  t.frame();
  EXPECT_EQ(top(), 0u);
  t.w().input().pointerUp({title.x + 5, title.y + 5 + row * 4});
  t.frame();
}

TEST_F(WordBookTest, AFilterStartsTheListFromItsTop) {
  storeNumbered(40);
  load();
  // Scrolled to the end first, so that a return to the top can be seen.
  key(Key::End);
  ASSERT_EQ(top(), 27u);
  ASSERT_TRUE(click("Canvas/LetterButton"));
  // Every word starts with w, so the filter keeps all 40 and 27 would still be a valid top. Only a
  // real reset brings it to 0, not a clamp to a shorter list.
  ASSERT_TRUE(click("Canvas/LetterW"));
  EXPECT_EQ(top(), 0u);
  EXPECT_EQ(word(0), "w00000");
}

}  // namespace
