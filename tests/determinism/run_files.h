/*
 * Turns a seed's recorded runs and starting store values into text and back, and moves that text
 * to and from disk whole. To read, a caller takes a path from runsFile or valuesFile, passes it to
 * readAll and hands the result to decodeRuns or decodeValues. Writing goes the other way, through
 * encodeRuns or encodeValues and then writeAll. Runs are framed by a byte count, so their bytes
 * may hold anything, while values are split at line ends and spaces and so depend on escaping.
 */
#pragma once

// The files the cross-build check passes from the recording program to the replayers: for
// each seed, the runs its bot session was cut into (each in the run's own binary form) and the
// store's values the session began with.
//
//   seed-N.runs    "wordslice runs\n", then each run as its length in decimal, a line end
//                  and its bytes
//   seed-N.values  the values, one a line: "i KEY NUMBER" or "s KEY TEXT", keys and texts
//                  with \\, \n and space escaped

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/store.h"
#include "host/run_log.h"

namespace determinism {

inline std::filesystem::path runsFile(const std::filesystem::path& folder, std::uint64_t seed) {
  return folder / ("seed-" + std::to_string(seed) + ".runs");
}
inline std::filesystem::path valuesFile(const std::filesystem::path& folder, std::uint64_t seed) {
  return folder / ("seed-" + std::to_string(seed) + ".values");
}

inline std::string readAll(const std::filesystem::path& path) {
  // Binary mode leaves line ends untouched, which the byte counts in a runs file depend on.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeAll(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

constexpr std::string_view kRunsHeader = "wordslice runs\n";

inline std::string encodeRuns(const std::vector<host::RunLog>& runs) {
  std::string out(kRunsHeader);
  for (const host::RunLog& run : runs) {
    const std::string bytes = run.encode();
    out += std::to_string(bytes.size());
    out += '\n';
    out += bytes;
  }
  return out;
}

inline std::vector<host::RunLog> decodeRuns(std::string_view text) {
  if (!text.starts_with(kRunsHeader)) throw std::runtime_error("not a file of runs");
  text.remove_prefix(kRunsHeader.size());
  std::vector<host::RunLog> runs;
  while (!text.empty()) {
    const std::size_t line = text.find('\n');
    // At most 12 characters may stand before the line end, so the number cannot overflow 64 bits.
    if (line == std::string_view::npos || line == 0 || line > 12)
      throw std::runtime_error("a run's length is missing");
    const std::uint64_t length = std::stoull(std::string(text.substr(0, line)));
    text.remove_prefix(line + 1);
    // Compared while still 64 bits wide: on a build with a 32-bit size_t, narrowing first could
    // wrap a huge length to a small one that passes.
    if (length > text.size()) throw std::runtime_error("a run is cut short");
    const auto size = static_cast<std::size_t>(length);
    runs.push_back(host::RunLog::decode(text.substr(0, size)));
    text.remove_prefix(size);
  }
  return runs;
}

// Leaves no raw space or line end in the result, so decodeValues can split on both. The text "a b"
// becomes "a\sb".
inline std::string escaped(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == ' ')
      out += "\\s";
    else
      out += c;
  }
  return out;
}

inline std::string unescaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char next = s[++i];
    // A character other than n or s stands for itself, which is also how a doubled backslash
    // becomes one.
    out += next == 'n' ? '\n' : next == 's' ? ' ' : next;
  }
  return out;
}

inline std::string encodeValues(const engine::StoreValues& values) {
  std::string out;
  for (const auto& [key, value] : values) {
    if (const auto* n = std::get_if<std::int32_t>(&value))
      out += "i " + escaped(key) + " " + std::to_string(*n) + "\n";
    else
      out += "s " + escaped(key) + " " + escaped(std::get<std::string>(value)) + "\n";
  }
  return out;
}

inline engine::StoreValues decodeValues(std::string_view text) {
  engine::StoreValues values;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The search starts past the type letter and its space. In "i best 12" it finds position 6, so
    // the key is the 4 characters from position 2 and the rest is "12".
    const std::size_t space = line.find(' ', 2);
    if (line.size() < 3 || line[1] != ' ' || space == std::string_view::npos)
      throw std::runtime_error("not a line of values: " + std::string(line));
    const std::string key = unescaped(line.substr(2, space - 2));
    const std::string_view rest = line.substr(space + 1);
    if (line[0] == 'i')
      values[key] = static_cast<std::int32_t>(std::stol(std::string(rest)));
    else
      values[key] = unescaped(rest);
  }
  return values;
}

}  // namespace determinism
