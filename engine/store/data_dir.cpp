#include "engine/store/data_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;

// Only absolute values count: a relative one would put the store wherever the game happened
// to be started from, which the player would never find again.
bool usableBase(const char* value) {
  return value != nullptr && value[0] == '/';
}

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

[[noreturn]] void throwFolderError(const std::filesystem::path& folder, const std::string& why) {
  throw StoreError("Cannot create the folder " + folder.string() +
                   " for the saved progress: " + why);
}

}  // namespace

std::string defaultStorePath(const char* xdgDataHome, const char* home) {
  std::filesystem::path base;
  if (usableBase(xdgDataHome)) {
    base = xdgDataHome;
  } else if (usableBase(home)) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    throw StoreError(
        "Cannot tell where to keep the saved progress: XDG_DATA_HOME and HOME are both unset, "
        "empty or not absolute paths");
  }
  return (base / "wordslice" / "store.db").lexically_normal().string();
}

std::string defaultStorePath() {
  return defaultStorePath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

void createPrivateFolders(const std::string& folder) {
  std::filesystem::path prefix;
  for (const auto& part : std::filesystem::path(folder).lexically_normal()) {
    prefix /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;

    struct stat info {};
    if (::stat(prefix.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) throwFolderError(prefix, "a file of that name is in the way");
      continue;
    }
    if (errno != ENOENT) throwFolderError(prefix, errnoText(errno));
    if (::mkdir(prefix.c_str(), kPrivateFolderMode) != 0) {
      const int error = errno;
      // Someone else may have made it between the two calls; that is as good.
      if (error == EEXIST && ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      throwFolderError(prefix, errnoText(error));
    }
    // mkdir honours the umask; set the mode we asked for exactly.
    ::chmod(prefix.c_str(), kPrivateFolderMode);
  }
}

}  // namespace engine
