/*
 * Loads text resources on demand and keeps each outcome, a text or a problem, in one map by name.
 * The first text() call for a name reads the disk and later calls answer from the map, so a failed
 * read stays failed until put() replaces the entry or forget() drops it. pathOf() and problemOf()
 * consult the map without reading files.
 */
#include "engine/core/resources.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

namespace {

// The file's bytes in one read into a buffer of its size (a stream copied through a string
// stream is copied twice), or nothing when it cannot be opened.
std::optional<std::string> readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size >= 0) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // The peek must hit the end: a file that grew since its size was taken would otherwise be cut
    // short.
    if (in.read(bytes.data(), static_cast<std::streamsize>(size)) && in.peek() == EOF) return bytes;
    // A short read leaves the stream failed, and seekg does nothing on a failed stream.
    in.clear();
    in.seekg(0);
  }
  // Not a plain file of a known size (it changed while read, or cannot seek): read it as a
  // stream.
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
}

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

}  // namespace

std::optional<std::string_view> Resources::text(std::string_view name) {
  auto it = cache_.find(name);
  if (it == cache_.end()) {
    Entry entry;
    if (root_.empty()) {
      entry.problem = "no such resource";
    } else {
      const std::filesystem::path file = root_ / name;
      std::error_code ec;
      const auto status = std::filesystem::status(file, ec);
      if (!std::filesystem::exists(status)) {
        entry.problem = "no such file";
      } else if (std::filesystem::is_directory(status)) {
        entry.problem = "it is a folder, not a file";
      } else {
        // Cleared so that an older error is not reported; EACCES stands in when the failed open
        // sets none.
        errno = 0;
        std::optional<std::string> bytes = readWhole(file);
        if (!bytes)
          entry.problem = "cannot be read: " + errnoText(errno != 0 ? errno : EACCES);
        else
          entry.text = std::move(*bytes);
      }
    }
    it = cache_.emplace(std::string(name), std::move(entry)).first;
  }
  if (!it->second.text) return std::nullopt;
  // Map nodes stay put as others are added, so the view holds until this name is put again or
  // forgotten.
  return std::string_view(*it->second.text);
}

void Resources::put(std::string name, std::string text, std::filesystem::path origin) {
  cache_[std::move(name)] = Entry{std::move(text), {}, std::move(origin)};
}

std::filesystem::path Resources::pathOf(std::string_view name) const {
  const auto it = cache_.find(name);
  if (it != cache_.end() && !it->second.origin.empty()) return it->second.origin;
  return root_ / name;
}

std::string Resources::problemOf(std::string_view name) const {
  const auto it = cache_.find(name);
  return it == cache_.end() ? std::string() : it->second.problem;
}

void Resources::forget(std::string_view name) {
  auto it = cache_.find(name);
  if (it != cache_.end()) cache_.erase(it);
}

std::filesystem::path Resources::defaultRoot(const char* argv0) {
  namespace fs = std::filesystem;
  // A variable set to an empty text counts as unset.
  if (const char* env = std::getenv("WORDSLICE_ASSETS"); env && *env) return fs::path(env);
  if (argv0 && *argv0) {
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    if (!ec) {
      const fs::path beside = exe.parent_path() / "assets";
      // Only an assets folder that holds "scenes" is accepted.
      if (fs::is_directory(beside / "scenes", ec)) return beside;
    }
  }
  return fs::path(WORDSLICE_SOURCE_ASSETS);
}

}  // namespace engine
