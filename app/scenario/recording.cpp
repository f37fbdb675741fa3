/*
 * Turns a Recording into text and back. write puts out a header, the settings, the events with
 * their frame numbers, a frames line and, if an end state was kept, the end lines. parse feeds the
 * words of each line to Reader, whose two flags keep the header first and the end lines after the
 * frames line, then calls finish for what only the whole text can show. Line errors are gathered
 * and thrown together as one ScenarioError, and load reports a failed file read with the same
 * exception type.
 */
#include "app/scenario/recording.h"

#include <map>

#include "app/cli/run_settings.h"
#include "app/scenario/scenario.h"
#include "app/scenario/script_words.h"

namespace app {

namespace {

// Shared by write and Reader, so changing it makes parse refuse recordings that carry the former
// text.
constexpr std::string_view kHeader = "wordslice-recording 1";

void needWords(const std::vector<Word>& words, std::size_t count, const char* usage) {
  if (words.size() != count) throw ScriptError(std::string("expected \"") + usage + "\"");
}

class Reader {
 public:
  // Keeps references to both arguments, so the recording and the path must outlive the reader.
  Reader(Recording& r, const std::filesystem::path& file) : r_(r), file_(file) {}

  void line(const std::vector<Word>& words) {
    if (words.empty()) return;
    const std::string& verb = words[0].text;
    if (!headerSeen_) {
      if (words.size() != 2 || verb + " " + words[1].text != kHeader)
        throw ScriptError("not a recording: the first line must be \"" + std::string(kHeader) +
                          "\"");
      headerSeen_ = true;
      return;
    }
    if (verb.starts_with('@')) return event(words);
    if (verb == "end") return end(words);
    if (framesSeen_) throw ScriptError("only \"end\" lines may follow the frames line");
    if (const RunSetting* setting = findRunSetting(verb)) {
      needWords(words, setting->valueCount() + 1, setting->usage().c_str());
      setting->read({words.begin() + 1, words.end()}, file_.parent_path(), {r_.host, r_.scene},
                    verb);
    } else if (verb == "frames") {
      needWords(words, 2, "frames N");
      std::int64_t n = 0;
      // "0" is matched as text and skips parseCountUpTo, so a run that took no frames is accepted.
      if (words[1].text != "0") n = parseCountUpTo(words[1], "frames", kMaxRecordingFrames);
      // event() keeps the list in frame order, so the last entry has the highest frame. After a
      // last event at @120, "frames 120" is accepted and "frames 119" is refused.
      if (!r_.events.empty() && n < r_.events.back().frame)
        throw ScriptError("the run ends before its last event");
      r_.frames = n;
      framesSeen_ = true;
    } else {
      throw ScriptError("unknown line \"" + verb + "\"");
    }
  }

  // Finds what is missing from the whole text, which no single line can show. parse calls it after
  // the last line and only if the lines gave no errors, so a rejected scene line does not also
  // bring a message about a missing scene.
  void finish() {
    if (!headerSeen_) throw ScriptError("an empty file is not a recording");
    if (r_.scene.empty()) throw ScriptError("the recording names no scene");
    if (!framesSeen_) throw ScriptError("the recording has no frames line: it was cut short");
  }

 private:
  void event(const std::vector<Word>& words) {
    if (framesSeen_) throw ScriptError("an event after the frames line");
    // Drops the '@': "@120 key enter" gives frame 120 and leaves "key enter" for
    // InputEvent::parse.
    const std::string at = words[0].text.substr(1);
    std::int64_t frame = 0;
    if (at != "0")
      frame = parseCountUpTo(Word{at, false}, "the event's frame", kMaxRecordingFrames);
    // An equal frame is allowed, since several events can fall between the same two frames; they
    // keep the order of their lines.
    if (!r_.events.empty() && frame < r_.events.back().frame)
      throw ScriptError("events must come in frame order");
    const std::vector<Word> rest(words.begin() + 1, words.end());
    r_.events.push_back({frame, InputEvent::parse(rest)});
  }

  void end(const std::vector<Word>& words) {
    if (!framesSeen_) throw ScriptError("\"end\" lines come after the frames line");
    // The first end line creates the snapshot and later ones add to it. With no end line it stays
    // unset, and a replay has nothing to compare.
    if (!r_.end) r_.end.emplace();
    Snapshot& s = *r_.end;
    // A lone "end" leaves this empty and so reaches the error in the last branch.
    const std::string what = words.size() > 1 ? words[1].text : std::string();
    if (what == "scene") {
      needWords(words, 3, "end scene NAME");
      s.scene = words[2].text;
    } else if (what == "label") {
      needWords(words, 5, "end label PATH \"TEXT\" active|inactive");
      if (words[4].text != "active" && words[4].text != "inactive")
        throw ScriptError("expected active or inactive, found \"" + words[4].text + "\"");
      s.labels.push_back({words[2].text, words[3].text, words[4].text == "active"});
    } else if (what == "root") {
      needWords(words, 4, "end root NAME true|false");
      s.roots.push_back({words[2].text, parseBool(words[3], "end root")});
    } else if (what == "tag") {
      needWords(words, 4, "end tag TAG COUNT");
      // A repeated tag overwrites the earlier count, unlike labels and roots, which are appended.
      s.tags[words[2].text] = static_cast<int>(parseCount(words[3], "end tag"));
    } else {
      throw ScriptError("expected end scene, label, root or tag");
    }
  }

  Recording& r_;
  const std::filesystem::path& file_;
  bool headerSeen_ = false;
  bool framesSeen_ = false;
};

}  // namespace

// Reader depends on this order: the header first, the frames line after the last event, the end
// lines last.
void Recording::write(std::ostream& out) const {
  out << kHeader << "\n";
  out << "# Input of one run; replay it with: wordslice replay FILE\n";
  for (const RunSetting& setting : runSettings()) {
    const auto values = setting.write(host, scene);
    // A setting that gives no values is left out of the text.
    if (!values) continue;
    out << setting.name;
    for (const std::string& v : *values) out << " " << v;
    out << "\n";
  }
  for (const Entry& e : events) out << "@" << e.frame << " " << e.event.format() << "\n";
  out << "frames " << frames << "\n";
  if (!end) return;
  out << "end scene " << quoteText(end->scene) << "\n";
  for (const Snapshot::Label& l : end->labels)
    out << "end label " << quoteText(l.path) << " " << quoteText(l.text) << " "
        << (l.active ? "active" : "inactive") << "\n";
  for (const Snapshot::Root& r : end->roots)
    out << "end root " << quoteText(r.name) << " " << (r.active ? "true" : "false") << "\n";
  for (const auto& [tag, n] : end->tags) out << "end tag " << quoteText(tag) << " " << n << "\n";
}

Recording Recording::parse(std::string_view text, const std::filesystem::path& file) {
  Recording r;
  r.host.echoLog = false;
  Reader reader(r, file);
  std::string errors =
      readLines(text, file, [&](int, std::string_view line) { reader.line(splitWords(line)); });
  if (errors.empty()) {
    try {
      reader.finish();
    } catch (const ScriptError& e) {
      errors += file.string() + ": " + e.what() + "\n";
    }
  }
  if (!errors.empty()) throw ScenarioError(errors);
  return r;
}

Recording Recording::load(const std::filesystem::path& file) {
  std::string why;
  const auto text = readTextFile(file, &why);
  if (!text) throw ScenarioError(file.string() + ": cannot read the recording: " + why + "\n");
  return parse(*text, file);
}

}  // namespace app
