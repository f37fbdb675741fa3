#pragma once

#include <cstddef>

namespace game {

// Where a list that shows a fixed number of rows at a time stands: the index of its top row,
// always between 0 and the last top that still fills the window (0 when everything fits).
// Every move clamps, so no input can scroll past either end.
class ListScroll {
 public:
  // A wheel notch moves this many rows.
  static constexpr double kRowsPerNotch = 3;

  ListScroll() = default;
  ListScroll(std::size_t rows, std::size_t visible) { reset(rows, visible); }

  // A new list (another order or filter): back to its top.
  void reset(std::size_t rows, std::size_t visible);

  std::size_t top() const { return top_; }
  std::size_t rows() const { return rows_; }
  std::size_t visible() const { return visible_; }
  // The last top row: rows - visible, or 0.
  std::size_t maxTop() const { return rows_ > visible_ ? rows_ - visible_ : 0; }
  // Rows shown from the top one: visible, or fewer at the end of a short list.
  std::size_t shownRows() const;

  // Up (negative) or down (positive) by whole rows.
  void by(long long rows);
  // A page is the rows shown at a time; Page Down brings the row under the last shown to the top.
  void pageDown() { by(static_cast<long long>(visible_)); }
  void pageUp() { by(-static_cast<long long>(visible_)); }
  void home() { top_ = 0; }
  void end() { top_ = maxTop(); }
  // The wheel turned by `notches`, positive away from the player, which brings earlier rows
  // into view. Fractions of a row (a smooth wheel) are kept until they make a whole one.
  void wheel(double notches);

  // A drag: grab() when the pointer is pressed on the list, dragTo() with how far it has moved
  // up since, in rows (a fraction as it goes). Moving up pulls later rows into view, as a page
  // follows a finger. The top follows the nearest whole row.
  void grab();
  void dragTo(double rowsMovedUp);

 private:
  void setTop(long long top);

  std::size_t rows_ = 0;
  std::size_t visible_ = 0;
  std::size_t top_ = 0;
  double wheelRest_ = 0;  // rows of wheel turns not yet moved
  std::size_t grabbedTop_ = 0;
};

}  // namespace game
