#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Store;
}

namespace game {

// What one run brought, kept in the store so that it outlives the scene reload that ends a run
// of the slicing field, the trip from the letter wheel to the other scenes and back, and a
// restart; a full reset deletes it with everything else. There is one record for the slicing
// field and one for the letter wheel, under keys of their own (keys::kFieldRunPrefix,
// keys::kWheelRunPrefix, followed by the names below), so a field run played between two
// visits to the wheel leaves the wheel's run alone.
//
// A record is none, playing or ended ("State": absent or 0, 1, 2; any other value reads as
// none). begin() clears the figures and starts playing; the counting calls change nothing
// unless the record is playing; end() turns a playing record into an ended one, which the
// summary shows until dismiss() (or the next begin()).
//
// Every submission is kept with its own letters, but only the last kKeptSubmissions of them:
// "Sent" counts them all and submission n lives under "Sent" + (n % kKeptSubmissions), so a
// long run costs twenty keys however many words it submits. Figures saturate at the 32-bit
// range. A record reads the store afresh each time; it holds nothing but the store and keys.
class RunRecord {
 public:
  static constexpr std::size_t kKeptSubmissions = 20;

  enum class Kind { field, wheel, daily };
  enum class Verdict { newWord, alreadyFound, notAWord };

  struct Submission {
    std::string word;     // as judged: lower case
    std::string letters;  // the letters it was spelled from, as the player saw them
    Verdict verdict = Verdict::notAWord;
    friend bool operator==(const Submission&, const Submission&) = default;
  };

  struct Figures {
    std::int32_t words = 0;   // new valid words
    std::int32_t points = 0;  // their points
    std::string best;         // the new word of the most points, the first of them
    std::int32_t bestPoints = 0;
    std::int32_t tiles = 0;   // tiles cut (the slicing field)
    std::int32_t coins = 0;   // coins caught (the slicing field)
    std::int32_t rounds = 0;  // rounds dealt (the letter wheel)
    std::int32_t sent = 0;    // every submission, kept or not
  };

  RunRecord(engine::Store& store, Kind kind);

  void begin();
  void end();
  void dismiss();
  bool playing() const;
  bool ended() const;

  void addTile();
  void addCoin();
  void addRound();
  // One judged submission: `points` counts only for a new word.
  void addSubmission(std::string_view word, std::string_view letters, Verdict verdict,
                     std::int32_t points);

  Figures figures() const;
  // The kept submissions, oldest first (at most kKeptSubmissions). An entry the store holds
  // in a form this game never writes is left out.
  std::vector<Submission> submissions() const;

 private:
  std::string key(std::string_view name) const;
  std::string sentKey(std::size_t slot) const;

  engine::Store& store_;
  std::string_view prefix_;
};

}  // namespace game
