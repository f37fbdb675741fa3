#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Text resources by name from the assets folder ("dictionary", "scenes/Start.json"), each
// read from disk once per process and kept. Tests can put texts in directly.
class Resources {
 public:
  explicit Resources(std::filesystem::path root = {}) : root_(std::move(root)) {}

  // The text, or nothing when there is no such resource. The view lives as long as this.
  std::optional<std::string_view> text(std::string_view name);
  void put(std::string name, std::string text) { cache_[std::move(name)] = std::move(text); }
  void forget(std::string_view name);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path pathOf(std::string_view name) const { return root_ / name; }

  // The assets folder of an installed or built game: $WORDSLICE_ASSETS, else the folder
  // beside the program, else the source tree's.
  static std::filesystem::path defaultRoot(const char* argv0);

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>, std::less<>> cache_;
};

}  // namespace engine
