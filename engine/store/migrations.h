#pragma once

#include <span>
#include <string_view>

namespace engine {

// One step of the store file's schema. Steps are numbered by their place in a list: the first
// takes a new file (store version 0) to version 1, the N-th takes version N-1 to N. A file's
// store version is SQLite's user_version. When SqliteStore opens a file, every step the file
// has not had yet runs, in order, in one transaction that also records the new version: a step
// that fails leaves the file exactly as it was.
struct StoreMigration {
  // What the step brings, for messages: "the values table".
  std::string_view name;
  // One or more SQL statements, run as they are.
  std::string_view sql;
};

// The game's steps, oldest first. To keep a table of your own in the store's file (a local
// leaderboard, achievements), add one step at the end of the list in migrations.cpp. Never
// change, reorder or remove a step that has shipped: players' files have had it. A step looks
// after its own tables only; `kv` is the store's, and the store reads its columns key, kind,
// int_value and text_value at every version, so no step may drop or rename them.
std::span<const StoreMigration> storeMigrations();

}  // namespace engine
