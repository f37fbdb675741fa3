#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// The store's file or folder cannot be used at all (no home folder, a folder that cannot be
// created, a file that cannot be opened). The message names the path and the reason. A file
// that opens but cannot be read as a store is not an error: it is kept aside instead.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Another copy of the game already runs with this store file. The message is one sentence
// for the player.
class StoreInUse : public StoreError {
 public:
  using StoreError::StoreError;
};

// A file the player named is not a store the game can use (not a database, damaged, or a
// database of something else); it was left exactly as it was.
class StoreRefused : public StoreError {
 public:
  using StoreError::StoreError;
};

// Where the store lives unless the command line says otherwise:
// $XDG_DATA_HOME/wordslice/store.db, or $HOME/.local/share/wordslice/store.db when
// XDG_DATA_HOME is unset, empty or relative. Takes the two environment values (null when
// unset) so the rule can be checked without touching the environment; throws StoreError when
// HOME is unset, empty or relative too.
std::string defaultStorePath(const char* xdgDataHome, const char* home);

// The same, with the values of this process's environment.
std::string defaultStorePath();

// Creates `folder` and any missing parents, each with mode 0700 (the player's progress is
// nobody else's business). Folders that already exist are left as they are. Throws StoreError
// naming the folder when one cannot be created or a part of the path is not a folder.
void createPrivateFolders(const std::string& folder);

}  // namespace engine
