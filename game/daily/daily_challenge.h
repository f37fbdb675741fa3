#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/store.h"

namespace game {

// The daily challenge: the slicing field with the day's seed (the same for every player and
// platform on that UTC date), a supply of kBoxes boxes for the run, no buying and no
// advertisement. Its figures live under keys of their own ("daily..."), so a daily run leaves
// the classic game's score, found words, coins and boxes exactly as they were.
//
// The first run of a day counts; it leaves that day's points under "dailyDay" + the date (the
// player's history of days, which the streak counts). Any later run on the same day is
// practice. Like RunRecord, this holds nothing but the store: it reads the store afresh.
class DailyChallenge {
 public:
  static constexpr std::int32_t kBoxes = 60;

  // Days since 1970-01-01 (UTC) as "YYYY-MM-DD", and back; nothing for a text that is not
  // such a date.
  static std::string dateText(std::int64_t day);
  static std::optional<std::int64_t> dayOf(std::string_view date);
  // The UTC day of a moment, in milliseconds since 1970.
  static std::int64_t dayAt(std::int64_t ms);
  // The day's seed of the launches and their letters: the same for everyone on that day.
  static std::uint64_t seedOf(std::int64_t day);

  explicit DailyChallenge(engine::Store& store) : store_(store) {}

  // A daily run is in play (or was, when the game ended in the middle of it).
  bool active() const;
  // The day of the run in play, or of the last one.
  std::optional<std::int64_t> day() const;
  bool practice() const;
  std::int32_t boxes() const;

  // A daily run of `day` begins: kBoxes boxes, no words yet; practice when that day counted.
  void begin(std::int64_t day);
  // A launched tile pays one box.
  void payBox();
  // The run ends: a counted run keeps its points as the day's. No-op unless active().
  void end();
  // Leaves a run that the game ended in the middle of (never counted: nothing was finished).
  void abandon();

  // The words of this daily run, in the order found, and whether `word` is one of them.
  std::vector<std::string> words() const;
  bool hasWord(std::string_view word) const;
  void addWord(std::string_view word);

  // Every day played, oldest first, with its counted points.
  struct PlayedDay {
    std::int64_t day = 0;
    std::int32_t points = 0;
  };
  std::vector<PlayedDay> playedDays() const;
  // The points of `day`'s counted run, or nothing when it was not played.
  std::optional<std::int32_t> pointsOf(std::int64_t day) const;
  // Days played in a row, ending with `today` (or with the day before, when today is still to
  // be played).
  std::int32_t streak(std::int64_t today) const;

 private:
  engine::Store& store_;
};

// What the player shares after a daily run: "wordslice daily 2026-12-25 - 14 words, 480
// points, longest STAPEDES", then the page's address when there is one. Only the longest
// word of the day's tiles is named.
std::string dailyShareText(std::string_view date, std::int32_t words, std::int32_t points,
                           std::string_view longest, std::string_view address = {});

// The counted daily run that a run of the game finished, read from the store's values it began
// and ended with: the day whose "dailyDay" entry it made. The server ranks the daily board by
// these, from its replays.
struct DailyResult {
  std::string date;
  std::int32_t points = 0;
  std::int32_t words = 0;
  std::string longest;
  friend bool operator==(const DailyResult&, const DailyResult&) = default;
};
std::optional<DailyResult> dailyResultOf(const engine::StoreValues& before,
                                         const engine::StoreValues& after);

}  // namespace game
