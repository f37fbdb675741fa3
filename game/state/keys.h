#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Store;
}

// The keys of the persisted store, the only place where the game keeps lasting state. Every
// reader reads the store afresh; nobody keeps a copy of a stored value between uses (the word
// judging's found-word list is the one exception). Keys are case-sensitive: "score" (the
// letter wheel's) and "BestScore" (the cumulative score) are two unrelated values.
namespace game::keys {

// Integer: the cumulative score, the sum of the points of every new valid word ever found.
inline constexpr std::string_view kBestScore = "BestScore";
// Integer: coins owned.
inline constexpr std::string_view kCoins = "Coins";
// Integer: boxes left; every launched tile costs one.
inline constexpr std::string_view kBox = "Box";
// Integer: 1 once the first-run defaults are written; any other value means they are due.
inline constexpr std::string_view kFirstTime = "firsttime";
// Integer: one past the highest found-word index at the last write-out (the number of entries,
// empty ones included, when no index was skipped), so that reading "Wordz0" up to below it
// meets every entry. The list itself is the keys (storedFoundWords): an edited or damaged
// store can hold anything here, and nothing is judged by it.
inline constexpr std::string_view kNumberOfWords = "numberOfWords";
// Text, one key per found-word entry: this prefix followed by the entry's index (wordz()).
inline constexpr std::string_view kWordzPrefix = "Wordz";
// Integer: the letter wheel's score.
inline constexpr std::string_view kScore = "score";
// Integer: how many letters (3, 4 or 5) the letter wheel has in play.
inline constexpr std::string_view kLetters = "letters";
// Integer: the letter count that the wheel's next change selects.
inline constexpr std::string_view kNmbrAdder = "nmbrAdder";
// Integer: written by the letter wheel scene; nothing reads it.
inline constexpr std::string_view kVolume = "volume";

// The game's own keys beside those ten, for what it offers around the rules. A full reset
// deletes them with the rest.

// Integer: 1 once the first-run guide has been seen or skipped; any other value shows it.
// Absent, it shows only on a store without progress (no score, no found word): a store played
// before the guide existed is a returning player's (game::Guide).
inline constexpr std::string_view kGuideSeen = "guideSeen";
// The last run of the slicing field ("fieldRun") and of the letter wheel ("wheelRun"), each
// under its prefix followed by State, Words, Points, Best, BestPoints, Tiles, Coins, Rounds,
// Sent and Sent0 to Sent19: what the run summary shows (game/state/run_record.h).
inline constexpr std::string_view kFieldRunPrefix = "fieldRun";
inline constexpr std::string_view kWheelRunPrefix = "wheelRun";
// The daily challenge's run (game::DailyChallenge), beside the field's and the wheel's: its
// summary under this prefix as above.
inline constexpr std::string_view kDailyRunPrefix = "dailyRun";
// Integer: 1 while a daily run is in play. Text: its date ("YYYY-MM-DD"). Integer: 1 when it is
// practice (the day counted already). Integer: the boxes left of its supply. Text: its words,
// each followed by a comma.
inline constexpr std::string_view kDailyActive = "dailyActive";
inline constexpr std::string_view kDailyDate = "dailyDate";
inline constexpr std::string_view kDailyPractice = "dailyPractice";
inline constexpr std::string_view kDailyBox = "dailyBox";
inline constexpr std::string_view kDailyWords = "dailyWords";
// Integer, one key per day played: this prefix and the date, holding that day's counted points.
inline constexpr std::string_view kDailyDayPrefix = "dailyDay";
// The player's settings (game::PlayerSettings). Each reads 0 when absent, and 0 is the
// setting a new player starts with.
// Integer 0..100: how far below full the player turned the sound down, in percent (0: full).
inline constexpr std::string_view kSoundQuieterBy = "soundQuieterBy";
// Integer: 1 while the player has muted the sound; any other value plays it.
inline constexpr std::string_view kSoundMuted = "soundMuted";
// Integer: 1 when the game runs in full screen; any other value runs it in a window.
inline constexpr std::string_view kFullScreen = "fullScreen";
// Integer 0..2: the size of the letters on the flying tiles (0 normal, 1 large, 2 larger).
inline constexpr std::string_view kLetterSize = "letterSize";
// Integer: 1 when the player turned the device's buzz at cuts and verdicts off; any other
// value lets it buzz (where the device can).
inline constexpr std::string_view kVibrationOff = "vibrationOff";
// Integer: the word book's order: 0 (or absent, or any other value) alphabetical, 1 longest
// first, 2 newest first.
inline constexpr std::string_view kBookOrder = "bookOrder";

// The highest found-word index: its count, index + 1, is the largest "numberOfWords" holds.
inline constexpr std::uint32_t kLastWordzIndex = 2147483646;

// The key of found-word entry `index`: "Wordz0", "Wordz1", ..., "Wordz10" (decimal, no
// leading zeros).
std::string wordz(std::size_t index);
// The same name, formatted once per process and kept: the found-word list is written out
// after every valid word, and its names must not be formatted again each time. Every name up
// to `index` is kept, so call it for an index below the list's size only (a stored index can
// be far beyond it). The reference stays valid for the whole run.
const std::string& wordzKey(std::size_t index);

// The index of the found-word entry stored under `key`: the prefix and a decimal index without
// leading zeros, at most kLastWordzIndex. Any other key under the prefix ("Wordz", "Wordz01",
// "Wordzx", "Wordz-1", "Wordz2147483647") is no entry, and nothing.
std::optional<std::uint32_t> wordzIndex(std::string_view key);

// The found-word entries the store holds, of either type (an integer reads as an empty text),
// in index order: words[i] is stored under wordz(indices[i]). "numberOfWords" is not
// consulted, and an index that is not stored has no entry, so the list costs what the store
// holds under the prefix (sorting included) however the store was edited.
struct StoredFoundWords {
  std::vector<std::string> words;
  std::vector<std::uint32_t> indices;
};
StoredFoundWords storedFoundWordEntries(const engine::Store& store);
// Their words only, in the same order, empty entries included.
std::vector<std::string> storedFoundWords(const engine::Store& store);
// How many of those entries hold a word (an empty one holds none), read in place.
std::int64_t storedFoundWordCount(const engine::Store& store);

}  // namespace game::keys

namespace game {

// `value + delta`, clamped to the 32-bit range instead of overflowing.
std::int32_t saturatingAdd(std::int32_t value, std::int32_t delta);

// Reads the integer under `key`, adds `delta` with saturatingAdd and writes the sum back, in
// one step. Every change to a stored count goes through here (score + points, coins + 7,
// boxes - 1, ...), so no count can overflow however long it is played or however the store
// was edited. Returns the value written.
std::int32_t addSaturating(engine::Store& store, std::string_view key, std::int32_t delta);

}  // namespace game
