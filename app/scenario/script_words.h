#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// A mistake in one line of a scenario or a recording; the reader adds "file:line: ".
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& what) : std::runtime_error(what) {}
};

// Hands every line of a script to `line` with its number (from 1), and gathers the
// ScriptError of each bad line as "file:line: what\n", so one run reports every mistake.
// Returns what was gathered: empty when every line was good.
std::string readLines(std::string_view text, const std::filesystem::path& file,
                      const std::function<void(int number, std::string_view line)>& line);

// The whole text of a script file, or nothing when it cannot be read; then `why` (when given)
// says why in a few words ("it is a folder", "no such file").
std::optional<std::string> readTextFile(const std::filesystem::path& file,
                                        std::string* why = nullptr);

// One word of a script line. A "quoted text" is one word whatever it holds.
struct Word {
  std::string text;
  bool quoted = false;
};

// Cuts a line into words: blanks separate them, double quotes make one word of a text (with
// \" and \\ inside), and a # outside quotes starts a comment that runs to the end of the line.
// Throws ScriptError for an unfinished quote or an unknown escape.
std::vector<Word> splitWords(std::string_view line);

// The text in double quotes, with the escapes splitWords reads back.
std::string quoteText(std::string_view text);

// The text as one word of a script: as it is when it reads back so, else quoted.
std::string scriptWord(std::string_view text);

// Numbers as scripts write them; each throws ScriptError naming what was expected and what
// was found. `what` says what the number is for ("seed", "x").
std::uint64_t parseUint64(const Word& word, std::string_view what);
std::int32_t parseInt32(const Word& word, std::string_view what);
std::int64_t parseCount(const Word& word, std::string_view what);  // a whole number >= 1
// A whole number from 1 to `max`.
std::int64_t parseCountUpTo(const Word& word, std::string_view what, std::int64_t max);

// Bounds on how long a script or a recording may make a run go, so that no number in a file
// can hang it: one step of a scenario plays at most kMaxStepFrames frames (4.6 game hours) or
// waits at most kMaxWaitSeconds; a recording holds at most kMaxRecordingFrames frames.
inline constexpr std::int64_t kMaxStepFrames = 1'000'000;
inline constexpr double kMaxWaitSeconds = 10'000;
inline constexpr std::int64_t kMaxRecordingFrames = 100'000'000;
float parseFloat(const Word& word, std::string_view what);
double parseDouble(std::string_view text, std::string_view what);
bool parseBool(const Word& word, std::string_view what);

// A float written so that reading it back gives the same float.
std::string formatFloat(float value);

}  // namespace app
