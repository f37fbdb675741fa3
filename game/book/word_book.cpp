/*
 * Shows a long list through a fixed set of row objects and keeps the labels and buttons around it
 * in step. A change of order, letter or length goes to index_ first and then through relisted(),
 * which returns to the top and redraws everything from the index. Keys, wheel and drags move only
 * scroll_; the showRows() call that ends onUpdate() sees that the top has changed and refills the
 * rows. shownTop_ joins the two paths, as it holds the top the rows were last filled for.
 */
#include "game/book/word_book.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "game/state/keys.h"
#include "game/state/number_text.h"

namespace game {

namespace {

// Only exactly 1 takes the singular, so 0 reads like 2.
std::string counted(std::int64_t n, const char* one, const char* many) {
  return grouped(n) + " " + (n == 1 ? one : many);
}

// A ref that yields no object is skipped, which lets a scene leave the label out.
void setLabel(const engine::Ref& holder, const std::string& text) {
  if (engine::Object* o = holder.get()) o->require<engine::Text>().setText(text);
}

// Unlike setLabel(), a missing child throws and names both row and child, so a badly built row is
// noticed at the first fill.
void setChild(engine::Object& row, std::string_view child, const std::string& text) {
  engine::Object* o = row.findChild(child);
  if (!o)
    throw engine::Fault("row \"" + row.name() + "\" has no child \"" + std::string(child) + "\"");
  o->require<engine::Text>().setText(text);
}

// The operations of the letter filter, named once for the whole run.
const std::array<std::string, WordBook::kLetterChoices>& letterOperations() {
  // Built once, on the first call. Slot 1 is "letterA" and slot 26 "letterZ"; reflect() relies on
  // this order to pair names with letters.
  static const std::array<std::string, WordBook::kLetterChoices> names = [] {
    std::array<std::string, WordBook::kLetterChoices> n;
    n[0] = "letterAll";
    for (std::size_t i = 1; i < n.size(); ++i)
      n[i] = std::string("letter") + static_cast<char>('A' + (i - 1));
    return n;
  }();
  return names;
}

}  // namespace

void WordBook::onLoad() {
  index_ = BookIndex::fromStore(world().store());
  // The stored number is cast only when it matches one of these two orders; any other value leaves
  // the order that fromStore() gave.
  const std::int32_t stored = world().store().getInt(keys::kBookOrder);
  if (stored == static_cast<std::int32_t>(BookOrder::Longest) ||
      stored == static_cast<std::int32_t>(BookOrder::Newest))
    index_.setOrder(static_cast<BookOrder>(stored));
  relisted();
}

void WordBook::choose(BookOrder order) {
  index_.setOrder(order);
  // The order is stored as its enum number, so renumbering BookOrder would change what saved
  // choices mean. The two filters are not stored.
  world().store().setInt(keys::kBookOrder, static_cast<std::int32_t>(order));
  relisted();
}

void WordBook::chooseLetter(char letter) {
  index_.setInitial(letter);
  relisted();
  closeLetters();
}

void WordBook::showLetters(bool shown) {
  // Without a panel this returns before the buttons are touched; otherwise closing after a choice
  // would hide letters that nothing could bring back.
  if (!letterPanel) return;
  letterPanel->setActive(shown);
  for (const engine::Ref& button : letterButtons)
    if (engine::Object* o = button.get()) o->setActive(shown);
}

void WordBook::stepLength(int step) {
  const std::vector<std::int32_t>& lengths = index_.lengths();
  // The choices are all (0), then each length: find where the filter stands among them.
  const std::size_t choices = lengths.size() + 1;
  // Stays 0, the place of "all", when no length matches the filter.
  std::size_t at = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] == index_.length()) at = i + 1;
  // Adding choices - 1 steps back without an unsigned value going below zero. With 3 lengths there
  // are 4 choices: back from 0 is (0 + 4 + 3) % 4 = 3, the last length, and on from 3 is (3 + 4 +
  // 1) % 4 = 0, all.
  at = (at + choices + (step > 0 ? 1 : choices - 1)) % choices;
  index_.setLength(at == 0 ? 0 : lengths[at - 1]);
  relisted();
}

void WordBook::relisted() {
  scroll_.reset(index_.listedCount(), rows.size());
  // The top is 0 after the reset and may well have been 0 before, so showRows() would take the old
  // rows as current. This value matches no real top and forces the refill.
  shownTop_ = static_cast<std::size_t>(-1);
  showHeader();
  showButtons();
  showRows();
}

void WordBook::showHeader() {
  const BookIndex::Figures& f = index_.figures();
  const std::size_t all = index_.entries().size();
  if (all == 0) {
    setLabel(figures, "No words yet");
    setLabel(longest, "");
  } else {
    // The total decides between singular and plural: one word listed out of two reads "1 of 2
    // words".
    std::string words = f.words == all
                            ? counted(static_cast<std::int64_t>(all), "word", "words")
                            : grouped(static_cast<std::int64_t>(f.words)) + " of " +
                                  counted(static_cast<std::int64_t>(all), "word", "words");
    setLabel(figures, words + " · " + counted(f.letters, "letter", "letters"));
    setLabel(longest, f.words == 0 ? ""
                                   : "Longest: " + f.longest + " (" +
                                         counted(f.longestLetters, "letter", "letters") + ")");
  }
  setLabel(lengthLabel,
           index_.length() == 0 ? "ALL LENGTHS" : counted(index_.length(), "LETTER", "LETTERS"));
  // The filter holds a lower-case letter, or 0 for all; 's' is shown as 'S'.
  const char initial = index_.initial();
  setLabel(letterChoice, initial == 0
                             ? std::string("LETTER: ALL")
                             : "LETTER: " + std::string(1, static_cast<char>(initial - 'a' + 'A')));
}

void WordBook::showButtons() {
  auto paint = [&](const engine::Ref& button, bool chosen, bool open) {
    engine::Object* o = button.get();
    if (!o) return;
    if (auto* image = o->get<engine::Image>()) image->color = chosen ? chosenColor : otherColor;
    if (auto* b = o->get<engine::Button>()) b->interactable = open;
  };
  // Button i stands for the order whose enum number is i, so the scene's button order must follow
  // BookOrder.
  for (std::size_t i = 0; i < sortButtons.size(); ++i)
    paint(sortButtons[i], static_cast<std::size_t>(index_.order()) == i, true);
  // The second bound keeps the letter within 'a' to 'z' if a scene lists more buttons. "All" stays
  // open, so a filter can be taken off.
  for (std::size_t i = 0; i < letterButtons.size() && i < kLetterChoices; ++i) {
    const char letter = i == 0 ? 0 : static_cast<char>('a' + (i - 1));
    paint(letterButtons[i], index_.initial() == letter, letter == 0 || index_.hasInitial(letter));
  }
}

void WordBook::showRows() {
  // Runs on each update, so the texts are set again only when the top has moved.
  if (scroll_.top() == shownTop_) return;
  shownTop_ = scroll_.top();
  const std::size_t shown = scroll_.shownRows();
  // Rows past the last shown are blanked, or they would keep words from an earlier list: with 5
  // rows and 3 words, rows 3 and 4 are emptied.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    engine::Object& row = *rows[i];
    if (i < shown) {
      const BookEntry& e = index_.listed(scroll_.top() + i);
      setChild(row, "Word", e.word);
      setChild(
          row, "Detail",
          counted(e.letters, "letter", "letters") + " · " + counted(e.points, "point", "points"));
    } else {
      setChild(row, "Word", "");
      setChild(row, "Detail", "");
    }
  }
  setLabel(note, index_.listedCount() > 0   ? ""
                 : index_.entries().empty() ? "Every new word you find is kept here."
                                            : "No word matches these filters.");
  // Places count from 1: top 13 with 13 rows shown gives "14–26".
  if (index_.listedCount() == 0)
    setLabel(place, "");
  else
    setLabel(place, grouped(static_cast<std::int64_t>(scroll_.top() + 1)) + "–" +
                        grouped(static_cast<std::int64_t>(scroll_.top() + shown)) + " of " +
                        grouped(static_cast<std::int64_t>(index_.listedCount())));
}

void WordBook::onUpdate() {
  // Input comes first, so a move is drawn in the same update.
  readInput();
  showRows();
}

void WordBook::readInput() {
  engine::Input& input = world().input();
  for (const engine::Input::Key key : input.keysThisFrame()) {
    switch (key) {
      case engine::Input::Key::Up:
        scroll_.by(-1);
        break;
      case engine::Input::Key::Down:
        scroll_.by(1);
        break;
      case engine::Input::Key::PageUp:
        scroll_.pageUp();
        break;
      case engine::Input::Key::PageDown:
        scroll_.pageDown();
        break;
      case engine::Input::Key::Home:
        scroll_.home();
        break;
      case engine::Input::Key::End:
        scroll_.end();
        break;
      default:
        break;
    }
  }
  if (input.scrollThisFrame() != 0) scroll_.wheel(input.scrollThisFrame());

  // A drag begins with a press on the list; the rows follow the pointer until it is released.
  engine::Object* area = list.get();
  // Keys and wheel work without a list area; only dragging needs it. The test for rows also keeps
  // the division below from dividing by zero.
  if (!area || rows.empty()) return;
  const engine::ScreenRect r = world().ui().screenRect(*area);
  // Only the press must lie inside the list; a drag that has begun goes on when the pointer leaves
  // it.
  if (input.pressed() && r.contains(input.position())) {
    dragging_ = true;
    dragFrom_ = input.position().y;
    scroll_.grab();
  }
  if (dragging_ && r.h > 0) {
    const double rowHeight = static_cast<double>(r.h) / static_cast<double>(rows.size());
    // The distance is taken from the press, not from the last frame, so rounding to whole rows
    // never adds up. In a list 400 pixels high with 10 rows, a row is 40; moving up 100 gives 2.5
    // rows, which rounds to 3.
    scroll_.dragTo(static_cast<double>(input.position().y - dragFrom_) / rowHeight);
  }
  // Cleared after the move, so the frame of the release still counts.
  if (!input.held() || input.released()) dragging_ = false;
}

void WordBook::reflect(engine::Reflector& r) {
  r.field("list", list);
  r.field("rows", rows);
  r.field("figures", figures);
  r.field("longest", longest);
  r.field("place", place);
  r.field("note", note);
  r.field("lengthLabel", lengthLabel);
  r.field("sortButtons", sortButtons);
  r.field("letterButtons", letterButtons);
  r.field("letterPanel", letterPanel);
  r.field("letterChoice", letterChoice);
  r.field("chosenColor", chosenColor);
  r.field("otherColor", otherColor);
  r.operation("sortAlphabetical", [this] { sortAlphabetical(); });
  r.operation("sortLongest", [this] { sortLongest(); });
  r.operation("sortNewest", [this] { sortNewest(); });
  r.operation("nextLength", [this] { nextLength(); });
  r.operation("previousLength", [this] { previousLength(); });
  r.operation("openLetters", [this] { openLetters(); });
  r.operation("closeLetters", [this] { closeLetters(); });
  // Index 0 clears the filter, 1 is 'a' and 26 is 'z'. The letter is captured by value because the
  // operation runs after this loop has ended.
  const auto& names = letterOperations();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char letter = i == 0 ? 0 : static_cast<char>('a' + (i - 1));
    r.operation(names[i], [this, letter] { chooseLetter(letter); });
  }
}

}  // namespace game
