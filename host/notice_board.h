#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui.h"

namespace engine {
class World;
}

namespace host {

// What the host says to the player over the game, apart from it: the log's notices (a store
// kept aside, a word list that cannot be read) and, while it lasts, that the progress is not
// being saved. They show on one card, newest first, placed clear of every control of the
// scene on screen (the highest place down the screen where it covers no button), so nothing
// it says is in the way; a tap on it puts it away until something new is to be said. The card
// is the host's, not the game's: the tap that closes it never reaches the game, nor a recorded
// run, so a replay (which has no such card) plays the same game.
class NoticeBoard {
 public:
  // At most this many sentences on the card.
  static constexpr std::size_t kShown = 3;

  // What is to be said now: the log's notices, oldest first, and the reason the progress is
  // not being saved, if it is not.
  void update(const std::vector<std::string>& notices, std::optional<std::string> notSaving);
  // The sentences on the card now, newest first: empty when it is put away.
  const std::vector<std::string>& shown() const { return shown_; }

  // Appends the card to the list, clear of the world's active buttons.
  void append(engine::DrawList& list, engine::World& world);
  // A press at a point of the screen: true when it landed on the card, which is then put away.
  bool press(engine::Vec2 point);
  // Where the card was last drawn (nothing when it was not).
  const std::optional<engine::ScreenRect>& card() const { return card_; }

 private:
  std::vector<std::string> shown_;
  std::size_t noticesSeen_ = 0;       // log notices there were at the last update
  std::size_t noticesDismissed_ = 0;  // how many of them a tap put away
  std::optional<std::string> notSaving_;
  std::optional<std::string> notSavingDismissed_;
  std::optional<engine::ScreenRect> card_;
};

}  // namespace host
