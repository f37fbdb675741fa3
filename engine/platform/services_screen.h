#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/ui.h"

namespace engine {

struct DrawList;

// One of the game services' own screens as it is drawn over the game: a leaderboard (rank,
// name, score, date a row) or the achievements (name, what it needs, when unlocked), under a
// title and a status line, with a close button at the bottom. The local profile and the
// online client fill one in and draw it the same way.
struct ServicesScreen {
  enum class Kind { Leaderboard, Achievements };
  struct Row {
    std::vector<std::string> cells;  // a lone cell ("No scores yet") spans the row
    bool mine = false;               // the local player's row, marked
    bool unlocked = false;           // an unlocked achievement
  };

  Kind kind = Kind::Leaderboard;
  std::string title;
  std::string status;
  std::vector<Row> rows;
  std::string panelTexture;   // the card; empty: plain colour
  std::string buttonTexture;  // the close button; empty: plain colour

  // One text a line as a player reads it: the title, the status line, then each row ("1. alice
  // 120 2026-12-24 (you)"; "Fifty: Reach a score of 50: unlocked 2026-12-24").
  std::vector<std::string> lines() const;
  void append(DrawList& list) const;
  // Where the close button is, for painters and scripts.
  static ScreenRect closeButton(Vec2 screenSize);
};

// A time in seconds since 1970 on the local clock: a row's date ("2026-12-24"), or the time of
// day a screen was fetched ("21:31").
enum class TimeShown { Date, Clock };
std::string localTimeText(std::int64_t seconds, TimeShown shown);

}  // namespace engine
