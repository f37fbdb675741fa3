#include "game/book/list_scroll.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

void ListScroll::reset(std::size_t rows, std::size_t visible) {
  rows_ = rows;
  visible_ = visible;
  top_ = 0;
  wheelRest_ = 0;
  grabbedTop_ = 0;
}

std::size_t ListScroll::shownRows() const {
  return std::min(visible_, rows_ - std::min(top_, rows_));
}

void ListScroll::setTop(long long top) {
  const auto last = static_cast<long long>(std::min<std::size_t>(
      maxTop(), static_cast<std::size_t>(std::numeric_limits<long long>::max())));
  top_ = static_cast<std::size_t>(std::clamp(top, 0LL, last));
}

void ListScroll::by(long long rows) {
  // Far moves (a huge End-like jump) are clamped before they are added.
  constexpr long long kFar = std::numeric_limits<long long>::max() / 4;
  setTop(static_cast<long long>(std::min<std::size_t>(top_, kFar)) + std::clamp(rows, -kFar, kFar));
}

void ListScroll::wheel(double notches) {
  if (!std::isfinite(notches)) return;
  wheelRest_ -= notches * kRowsPerNotch;
  const double whole = std::trunc(wheelRest_);
  if (whole == 0) return;
  wheelRest_ -= whole;
  // A turn far beyond any list is as good as a move to its end.
  by(static_cast<long long>(std::clamp(whole, -1e15, 1e15)));
  // Turning on past an end keeps nothing for the way back.
  if (top_ == 0 || top_ == maxTop()) wheelRest_ = 0;
}

void ListScroll::grab() {
  grabbedTop_ = top_;
}

void ListScroll::dragTo(double rowsMovedUp) {
  if (!std::isfinite(rowsMovedUp)) return;
  const double moved = std::clamp(std::round(rowsMovedUp), -1e15, 1e15);
  setTop(static_cast<long long>(grabbedTop_) + static_cast<long long>(moved));
}

}  // namespace game
