#pragma once

#include <cstddef>
#include <cstdint>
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
// Integer: the number of found-word entries at their last write-out, empty ones included.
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
inline constexpr std::string_view kGuideSeen = "guideSeen";
// The last run of the slicing field ("fieldRun") and of the letter wheel ("wheelRun"), each
// under its prefix followed by State, Words, Points, Best, BestPoints, Tiles, Coins, Rounds,
// Sent and Sent0 to Sent19: what the run summary shows (game/state/run_record.h).
inline constexpr std::string_view kFieldRunPrefix = "fieldRun";
inline constexpr std::string_view kWheelRunPrefix = "wheelRun";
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
// Integer: the word book's order: 0 (or absent, or any other value) alphabetical, 1 longest
// first, 2 newest first.
inline constexpr std::string_view kBookOrder = "bookOrder";

// The key of found-word entry `index`: "Wordz0", "Wordz1", ..., "Wordz10" (decimal, no
// leading zeros).
std::string wordz(std::size_t index);
// The same name, formatted once per process and kept: the found-word list is written out
// after every valid word, and its names must not be formatted again each time. The reference
// stays valid for the whole run.
const std::string& wordzKey(std::size_t index);

// How many found-word entries are worth reading for a list of `count` entries: one past the
// highest index below `count` whose "Wordz" key the store holds, of either type (0 when none
// is). The entries beyond it are absent and would only read as empty texts, so a count far
// beyond what was ever stored (an edited store's 2147483647) costs only what the store holds.
// Keys that are not the prefix and a plain decimal index ("Wordz01", "Wordzx") do not count.
std::size_t storedWordEntries(const engine::Store& store, std::int32_t count);

// The found-word list as the store holds it, in the order found, empty entries included:
// "numberOfWords" entries, of which only the first storedWordEntries are read (the absent
// ones after the last stored entry are not made at all; a missing one in between comes back
// empty, keeping every later word at its index).
std::vector<std::string> storedFoundWords(const engine::Store& store);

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
