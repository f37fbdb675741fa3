#include "engine/core/resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::string_view> Resources::text(std::string_view name) {
  auto it = cache_.find(name);
  if (it == cache_.end()) {
    std::optional<std::string> loaded;
    if (!root_.empty()) {
      std::ifstream in(root_ / name, std::ios::binary);
      if (in) {
        std::ostringstream buffer;
        buffer << in.rdbuf();
        loaded = std::move(buffer).str();
      }
    }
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
