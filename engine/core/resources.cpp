#include "engine/core/resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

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
    if (in.read(bytes.data(), static_cast<std::streamsize>(size)) && in.peek() == EOF) return bytes;
    in.clear();
    in.seekg(0);
  }
  // Not a plain file of a known size (it changed while read, or cannot seek): read it as a
  // stream.
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
}

}  // namespace

std::optional<std::string_view> Resources::text(std::string_view name) {
  auto it = cache_.find(name);
  if (it == cache_.end()) {
    std::optional<std::string> loaded;
    if (!root_.empty()) loaded = readWhole(root_ / name);
    it = cache_.emplace(std::string(name), std::move(loaded)).first;
  }
  if (!it->second) return std::nullopt;
  return std::string_view(*it->second);
}

void Resources::forget(std::string_view name) {
  auto it = cache_.find(name);
  if (it != cache_.end()) cache_.erase(it);
}

std::filesystem::path Resources::defaultRoot(const char* argv0) {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("WORDSLICE_ASSETS"); env && *env) return fs::path(env);
  if (argv0 && *argv0) {
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    if (!ec) {
      const fs::path beside = exe.parent_path() / "assets";
      if (fs::is_directory(beside / "scenes", ec)) return beside;
    }
  }
  return fs::path(WORDSLICE_SOURCE_ASSETS);
}

}  // namespace engine
