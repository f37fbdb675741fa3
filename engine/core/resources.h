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

  // The text, or nothing when there is no such resource or its file cannot be read (a
  // folder, no permission, a read error). The view lives as long as this.
  std::optional<std::string_view> text(std::string_view name);
  // Serves `text` as the resource `name`. `origin` is the file it came from, for messages
  // (pathOf); without one it is said to be the assets folder's.
  void put(std::string name, std::string text, std::filesystem::path origin = {});
  void forget(std::string_view name);

  const std::filesystem::path& root() const { return root_; }
  // The file a resource is read from: the origin it was put with, else the assets folder's.
  std::filesystem::path pathOf(std::string_view name) const;
  // Why text(name) gave nothing, in a few words ("no such file", "it is a folder", "cannot be
  // read: Permission denied"); empty when it gave a text or was never asked for.
  std::string problemOf(std::string_view name) const;

  // The assets folder of an installed or built game: $WORDSLICE_ASSETS, else the folder
  // beside the program, else the source tree's.
  static std::filesystem::path defaultRoot(const char* argv0);

 private:
  std::filesystem::path root_;
  struct Entry {
    std::optional<std::string> text;
    std::string problem;
    std::filesystem::path origin;
  };
  std::map<std::string, Entry, std::less<>> cache_;
};

}  // namespace engine
