/*
 * Turns script text into words and values, and writes values back in a form the same code reads. A
 * line goes through splitWords, and the parsers that take a Word refuse a quoted one, so "5" in
 * quotes stays a text. Mistakes are thrown as ScriptError without a place; readLines catches them
 * around its callback, adds the file and line number, and carries on with the next line.
 * readTextFile reports failure through its return value instead.
 */
#include "app/scenario/script_words.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace app {

namespace {

// The carriage return counts as a blank because readLines cuts at \n only: in a file with \r\n
// endings it would otherwise stick to the last word.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

[[noreturn]] void expected(std::string_view what, std::string_view kind, const Word& found) {
  throw ScriptError(std::string(what) + ": expected " + std::string(kind) + ", found " +
                    (found.quoted ? quoteText(found.text) : "\"" + found.text + "\""));
}

// from_chars stops at the first character it cannot use, so success also needs the end of the
// text: "12x" stops at the x and fails, as does a number outside the range of T.
template <class T>
bool readWhole(std::string_view text, T& value) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+') ++begin;  // from_chars takes no plus sign
  const auto [at, error] = std::from_chars(begin, end, value);
  return error == std::errc{} && at == end;
}

}  // namespace

std::vector<Word> splitWords(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    // Tested only where a word would start, so a#b stays one bare word.
    if (line[i] == '#') break;
    Word word;
    if (line[i] == '"') {
      word.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          // A backslash as the last character leaves the loop with closed still false, and is
          // reported as an unclosed text.
          if (i >= line.size()) break;
          const char e = line[i++];
          if (e != '"' && e != '\\')
            throw ScriptError(std::string("unknown escape \\") + e + " in a quoted text");
          word.text += e;
        } else {
          word.text += c;
        }
      }
      if (!closed) throw ScriptError("a quoted text is not closed");
      // Without this check "ab"cd would quietly become two words.
      if (i < line.size() && !isBlank(line[i]) && line[i] != '#')
        throw ScriptError("a quoted text must be followed by a blank");
    } else {
      while (i < line.size() && !isBlank(line[i])) {
        if (line[i] == '"') throw ScriptError("a quote in the middle of a word");
        word.text += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string quoteText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// An empty text would vanish from the line and a leading # would start a comment, so both need the
// quotes; a # or backslash further in is quoted as well.
std::string scriptWord(std::string_view text) {
  const bool plain = !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
    return isBlank(c) || c == '"' || c == '#' || c == '\\';
  });
  return plain ? std::string(text) : quoteText(text);
}

std::uint64_t parseUint64(const Word& word, std::string_view what) {
  std::uint64_t value = 0;
  if (word.quoted || word.text.starts_with('-') || !readWhole(word.text, value))
    expected(what, "a whole number from 0 to 18446744073709551615", word);
  return value;
}

std::int32_t parseInt32(const Word& word, std::string_view what) {
  std::int32_t value = 0;
  if (word.quoted || !readWhole(word.text, value)) expected(what, "a 32-bit whole number", word);
  return value;
}

std::int64_t parseCount(const Word& word, std::string_view what) {
  std::int64_t value = 0;
  if (word.quoted || !readWhole(word.text, value) || value < 1)
    expected(what, "a whole number of at least 1", word);
  return value;
}

std::int64_t parseCountUpTo(const Word& word, std::string_view what, std::int64_t max) {
  std::int64_t value = 0;
  if (word.quoted || !readWhole(word.text, value) || value < 1 || value > max)
    expected(what, "a whole number from 1 to " + std::to_string(max), word);
  return value;
}

// from_chars also reads "inf" and "nan"; the isfinite test turns them down.
float parseFloat(const Word& word, std::string_view what) {
  float value = 0;
  if (word.quoted || !readWhole(word.text, value) || !std::isfinite(value))
    expected(what, "a number", word);
  return value;
}

double parseDouble(std::string_view text, std::string_view what) {
  double value = 0;
  if (!readWhole(text, value) || !std::isfinite(value))
    expected(what, "a number", Word{std::string(text), false});
  return value;
}

// No return is needed after the last line, since expected() always throws.
bool parseBool(const Word& word, std::string_view what) {
  if (!word.quoted && word.text == "true") return true;
  if (!word.quoted && word.text == "false") return false;
  expected(what, "true or false", word);
}

std::string formatFloat(float value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;  // 32 characters hold any float
  return std::string(buffer, end);
}

std::string readLines(std::string_view text, const std::filesystem::path& file,
                      const std::function<void(int number, std::string_view line)>& line) {
  std::string errors;
  int number = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    const auto end = std::min(text.find('\n', at), text.size());
    ++number;
    try {
      line(number, text.substr(at, end - at));
    } catch (const ScriptError& e) {
      errors += file.string() + ":" + std::to_string(number) + ": " + e.what() + "\n";
    }
    at = end + 1;
  }
  return errors;
}

std::optional<std::string> readTextFile(const std::filesystem::path& file, std::string* why) {
  auto fail = [&](const char* reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return fail("no such file");
  // A folder opens as a stream on this system and reads as nothing at all.
  if (std::filesystem::is_directory(status)) return fail("it is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("it cannot be opened");
  std::ostringstream text;
  // Inserting an empty buffer would set failbit on the output stream, so an empty file skips it
  // and comes back as an empty string, not as nullopt.
  if (in.peek() != std::char_traits<char>::eof()) text << in.rdbuf();
  if (in.bad()) return fail("it cannot be read");
  return std::move(text).str();
}

}  // namespace app
