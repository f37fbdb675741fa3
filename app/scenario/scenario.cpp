/*
 * Reads a scenario script into settings and an ordered list of steps without playing any of it.
 * parse passes the lines to Reader, which first tries a line as a setting and otherwise builds one
 * Step chosen by its first word. The order of those branches matters, since the world forms of the
 * pointer verbs must be caught before the general event branch. A malformed line throws
 * ScriptError and adds no step; readLines collects the messages, so one ScenarioError reports them
 * together.
 */
#include "app/scenario/scenario.h"

#include <map>

#include "app/cli/run_settings.h"

namespace app {

namespace {

std::string trim(std::string_view s) {
  // The carriage return is in the set so that a file with CRLF line ends does not leave one in
  // Step::source.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

void needWords(const std::vector<Word>& words, std::size_t count, const char* usage) {
  if (words.size() != count) throw ScriptError(std::string("expected \"") + usage + "\"");
}

// "N frames" / "1 frame" at words[at], words[at + 1].
std::int64_t frameCount(const std::vector<Word>& words, std::size_t at, const char* usage) {
  // The count and its unit must be the last two words, which also makes both indexes below valid.
  // For "wait 5 frames", at is 1 and 3 words are needed.
  needWords(words, at + 2, usage);
  const std::int64_t n = parseCountUpTo(words[at], "frames", kMaxStepFrames);
  const std::string& unit = words[at + 1].text;
  // "1 frame" and "1 frames" both pass; "2 frame" is refused.
  if (unit != "frames" && !(unit == "frame" && n == 1))
    throw ScriptError(std::string("expected \"") + usage + "\", found \"" + unit + "\"");
  return n;
}

class Reader {
 public:
  explicit Reader(Scenario& s) : s_(s) {}

  void line(int number, std::string_view text) {
    const std::vector<Word> words = splitWords(text);
    if (words.empty()) return;
    const std::string& verb = words[0].text;
    if (words[0].quoted) throw ScriptError("a line must start with a command, not a quoted text");
    // Comes before any step is built; setting() returns false only for a verb that is not a
    // setting and throws for one that is misused.
    if (setting(number, verb, words)) return;
    Scenario::Step step;
    step.line = number;
    step.source = trim(text);
    if (verb == "wait") {
      if (words.size() == 2 && words[1].text == "services" && !words[1].quoted) {
        step.kind = Scenario::Step::Kind::Services;
      } else if (words.size() == 2 && words[1].text.size() > 1 && words[1].text.back() == 's' &&
                 !words[1].quoted) {
        step.kind = Scenario::Step::Kind::Seconds;
        // "2.5s" becomes "2.5". The size test above keeps a lone "s" out of this branch, so the
        // amount is not empty.
        const std::string amount = words[1].text.substr(0, words[1].text.size() - 1);
        step.seconds = parseDouble(amount, "wait");
        if (step.seconds <= 0 || step.seconds > kMaxWaitSeconds)
          throw ScriptError("wait: expected a number of seconds above 0 and at most " +
                            formatFloat(static_cast<float>(kMaxWaitSeconds)));
      } else {
        step.kind = Scenario::Step::Kind::Frames;
        // The quotes inside look unbalanced because the error messages add one at each end,
        // giving: expected "wait N frames" or "wait SECONDSs".
        step.frames = frameCount(words, 1, "wait N frames\" or \"wait SECONDSs");
      }
    } else if (verb == "frames") {
      needWords(words, 2, "frames N");
      step.kind = Scenario::Step::Kind::Frames;
      step.frames = parseCountUpTo(words[1], "frames", kMaxStepFrames);
    } else if ((verb == "down" || verb == "move" || verb == "up") && words.size() > 1 &&
               words[1].text == "world" && !words[1].quoted) {
      // This branch must stand before the startsEvent one, which also takes down, move and up but
      // would read "world" as a coordinate. Only the event's kind is set; the point itself goes
      // into step.from.
      needWords(words, 5, (verb + " world X Y Z").c_str());
      step.kind = Scenario::Step::Kind::WorldPointer;
      step.event.kind = verb == "down"   ? InputEvent::Kind::Down
                        : verb == "move" ? InputEvent::Kind::Move
                                         : InputEvent::Kind::Up;
      step.world = true;
      step.from = {parseFloat(words[2], "x"), parseFloat(words[3], "y"), parseFloat(words[4], "z")};
    } else if (verb == "drag") {
      step.kind = Scenario::Step::Kind::Drag;
      step.world = words.size() > 1 && words[1].text == "world" && !words[1].quoted;
      const char* usage = step.world ? "drag world X1 Y1 Z1 X2 Y2 Z2 over N frames"
                                     : "drag X1 Y1 X2 Y2 over N frames";
      const std::size_t first = step.world ? 2 : 1;
      const std::size_t coords = step.world ? 6 : 4;
      // The size is tested first so that the index is valid. For "drag 10 20 30 40 over 5 frames",
      // first is 1 and coords is 4, so 1 + 4 + 3 = 8 words are needed and words[5] must be "over".
      // The world form needs 2 + 6 + 3 = 11.
      if (words.size() != first + coords + 3 || words[first + coords].text != "over")
        throw ScriptError(std::string("expected \"") + usage + "\"");
      std::vector<float> v;
      for (std::size_t i = 0; i < coords; ++i) v.push_back(parseFloat(words[first + i], "drag"));
      if (step.world) {
        step.from = {v[0], v[1], v[2]};
        step.to = {v[3], v[4], v[5]};
      } else {
        step.from = {v[0], v[1], 0};
        step.to = {v[2], v[3], 0};
      }
      // The count stands right after "over": index 6 in the screen form, 9 in the world form.
      step.frames = frameCount(words, first + coords + 1, usage);
      if (step.frames < 2)
        throw ScriptError("drag: takes at least 2 frames (a press and a release)");
    } else if (InputEvent::startsEvent(verb)) {
      step.kind = Scenario::Step::Kind::Event;
      step.event = InputEvent::parse(words);
    } else if (verb == "expect") {
      step.kind = Scenario::Step::Kind::Expect;
      step.expectation = Expectation::parse(words);
    } else if (verb == "dump") {
      needWords(words, 1, "dump");
      step.kind = Scenario::Step::Kind::Dump;
    } else if (verb == "restart") {
      needWords(words, 1, "restart");
      step.kind = Scenario::Step::Kind::Restart;
    } else if (verb == "screenshot") {
      needWords(words, 2, "screenshot FILE");
      step.kind = Scenario::Step::Kind::Screenshot;
      step.picture = absoluteFrom(s_.file.parent_path(), words[1].text);
    } else {
      throw ScriptError("unknown command \"" + verb + "\"");
    }
    // Reached only when the whole line was accepted, so a rejected line leaves no half-filled step
    // behind.
    s_.steps.push_back(std::move(step));
  }

 private:
  bool setting(int number, const std::string& verb, const std::vector<Word>& words) {
    const RunSetting* setting = findRunSetting(verb);
    if (!setting) return false;
    // The first stored step closes the settings, so the host options are settled before anything
    // is played on them.
    if (!s_.steps.empty())
      throw ScriptError("\"" + verb + "\" sets up the run and must come before line " +
                        std::to_string(s_.steps.front().line) + ", the first step");
    if (auto it = seen_.find(verb); it != seen_.end())
      throw ScriptError("\"" + verb + "\" was already given at line " + std::to_string(it->second));
    // Noted before the values are read, so a second "scene" line is reported as a repeat even if
    // the first was malformed.
    seen_[verb] = number;
    needWords(words, setting->valueCount() + 1, setting->usage().c_str());
    setting->read({words.begin() + 1, words.end()}, s_.file.parent_path(), {s_.host, s_.scene},
                  verb);
    // Stays 0 when the script has no scene line and the default scene is used.
    if (verb == "scene") s_.sceneLine = number;
    return true;
  }

  Scenario& s_;
  std::map<std::string, int> seen_;
};

}  // namespace

Scenario Scenario::parse(std::string_view text, const std::filesystem::path& file) {
  Scenario s;
  s.file = file;
  s.host.echoLog = false;
  Reader reader(s);
  const std::string errors =
      readLines(text, file, [&](int number, std::string_view line) { reader.line(number, line); });
  // One malformed line is enough to refuse the script; the partly filled Scenario is dropped.
  if (!errors.empty()) throw ScenarioError(errors);
  return s;
}

Scenario Scenario::load(const std::filesystem::path& file) {
  std::string why;
  const auto text = readTextFile(file, &why);
  if (!text) throw ScenarioError(file.string() + ": cannot read the scenario file: " + why + "\n");
  return parse(*text, file);
}

}  // namespace app
