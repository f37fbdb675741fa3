#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/store/store.h"

namespace host {

// The rules' version that a run was played under. A server replays only the runs of the
// versions it has; change it whenever a change of the game's code could change what the same
// input scores.
inline constexpr std::string_view kGameVersion = "wordslice-3";

// The store's values as one number: FNV-1a over every key in byte order with its type and
// value, so two stores that hold the same values give the same digest on every platform.
std::uint64_t digestOf(const engine::StoreValues& values);
// The digest as 16 lower-case hex digits, the form the server and the client exchange.
std::string digestText(std::uint64_t digest);

// Everything a run's replay needs besides the store's values and the input: the state of the
// game at the frame the run began, which is always the frame in which a scene was loaded (the
// objects of the scene just loaded are all new then; only the clock, the random numbers, the
// pointer and the game's few process-wide figures carry over).
struct RunStart {
  std::string scene;          // the scene loaded in the run's first frame
  std::string firstScene;     // the scene the program started with (its kept objects are made so)
  bool sessionStart = false;  // the run began when the program did: no scene came before
  std::string random;         // the random numbers' state, in the standard text form
  double time = 0;            // the game clock, its frame count and time scale
  std::int64_t frameCount = 0;
  float timeScale = 1;
  double physicsLeftover = 0;  // game time accumulated towards the next physics step
  engine::Vec2 pointer{};      // where the pointer was, and whether it was down
  bool pointerDown = false;
  bool keyboardUsed = false;  // a key had been used before (none in a run of format 2)
  bool canQuit = true;        // the platform can quit (a web page cannot; format 2: could)
  bool canVibrate = false;    // the device can buzz (a phone's page; format 2: could not)
  std::int32_t playNow = 0;   // the game's process-wide figures
  std::int32_t adNumber = 0;
  engine::Vec2 screen{540, 960};
  engine::Insets safeArea;         // the screen's safe area (none in a run of format 2)
  std::int64_t utcDay = 0;         // the date the game read for the run (World::utcDay)
  std::uint64_t valuesDigest = 0;  // digestOf() the store's values when the run began
  friend bool operator==(const RunStart&, const RunStart&) = default;
};

// One thing that happened to the game during a run, in order: a frame stepped (`count` frames
// of `micros` microseconds each; 0 microseconds is the fixed frame, Time::kFixedFrame), or an
// input the front end fed between two frames.
struct RunEvent {
  enum class Kind : std::uint8_t {
    Frames,      // count, micros
    Down,        // position
    Move,        // position
    Up,          // position
    Key,         // key
    Type,        // text
    Focus,       // flag: focus gained (true) or lost
    Scroll,      // notches
    FullScreen,  // flag: the window went into (true) or out of full screen itself
    ScreenSize,  // position: the new size
    SafeArea,    // insets: the screen's new safe area
  };
  Kind kind = Kind::Frames;
  std::uint32_t count = 0;
  std::uint32_t micros = 0;
  engine::Vec2 position{};
  engine::Input::Key key = engine::Input::Key::Enter;
  std::string text;
  bool flag = false;
  float notches = 0;
  engine::Insets insets;
  friend bool operator==(const RunEvent&, const RunEvent&) = default;
};

// What the client says the run ended with: the digest of the store's values at its end and the
// figures the boards and the player care about.
struct RunClaim {
  std::uint64_t valuesDigest = 0;
  std::int32_t score = 0;  // the cumulative score (BestScore)
  std::int32_t coins = 0;
  std::int32_t boxes = 0;
  std::int32_t foundWords = 0;  // entries of the found-word list
  friend bool operator==(const RunClaim&, const RunClaim&) = default;
};

// The length of a recorded frame of `micros` microseconds, 0 standing for the fixed frame.
double frameSeconds(std::uint32_t micros);

// The figures of a claim, read from a store's values (the digest left 0).
RunClaim claimOf(const engine::StoreValues& values);

// Makes the store hold exactly `values`: everything else deleted, each of them written.
void replaceValues(engine::Store& store, const engine::StoreValues& values);

// One run: from the frame a scene was loaded to the frame the next one was (or the program
// ended), everything the game was fed, and the end its player's game reached.
struct RunLog {
  static constexpr std::uint32_t kFormat = 3;
  // The oldest format still read: a run of format 2 has no safe area (it had none).
  static constexpr std::uint32_t kOldestFormat = 2;
  // Limits the server holds a run to.
  static constexpr double kMaxGameSeconds = 3600;
  static constexpr std::size_t kMaxEvents = 1'000'000;
  // No frame is shorter than a millisecond (GameHost::step), so an hour holds no more.
  static constexpr std::int64_t kMaxFrames = 3'600'000;

  std::string gameVersion{kGameVersion};
  RunStart start;
  std::vector<RunEvent> events;
  RunClaim claim;

  // Frames stepped, and the game time they make at the time scale the run started with (an
  // upper bound of the game time actually played: a paused game's frames count in full).
  std::int64_t frames() const;
  double seconds() const;

  // The compact binary form (docs/runs.md): "WSRUN" 0x03, then the fields (0x02, without the
  // safe areas, is read too); little-endian,
  // variable-length integers. decode() throws RunFormatError for anything that is not such a
  // text, names what is wrong, and never reads past the end; RunTooLargeError for a run of
  // more than kMaxEvents events.
  std::string encode() const;
  static RunLog decode(std::string_view bytes);

  friend bool operator==(const RunLog&, const RunLog&) = default;
};

// Some of a run's events in the binary form RunLog::encode gives them (their count, then each),
// for a run kept in pieces while it is played (the desktop's app::RunJournal); decodeEvents()
// appends them to `into` and throws as RunLog::decode does.
std::string encodeEvents(std::span<const RunEvent> events);
void decodeEvents(std::string_view bytes, std::vector<RunEvent>& into);

class RunFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A run that counts more events than RunLog::kMaxEvents: refused before any is read, so that a
// large body of tiny events costs no memory.
class RunTooLargeError : public RunFormatError {
 public:
  using RunFormatError::RunFormatError;
};

}  // namespace host
