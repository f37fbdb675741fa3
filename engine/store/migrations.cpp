#include "engine/store/migrations.h"

namespace engine {

namespace {

constexpr StoreMigration kSteps[] = {
    // 1: the values. The CHECK keeps every row one well-formed typed value, so a row read back
    // can only be odd when the file itself is damaged.
    {"the values table",
     "CREATE TABLE kv(key TEXT NOT NULL PRIMARY KEY, kind INTEGER NOT NULL, int_value INTEGER, "
     "text_value TEXT, CHECK ((kind = 0 AND int_value IS NOT NULL AND int_value BETWEEN "
     "-2147483648 AND 2147483647 AND text_value IS NULL) OR (kind = 1 AND int_value IS NULL AND "
     "text_value IS NOT NULL))) STRICT, WITHOUT ROWID"},
    // 2: the local game services' records, kept beside the values and never among them: the
    // best score of each player on each leaderboard with the time it was reported, and each
    // player's unlocked achievements with the time of unlocking (seconds since 1970, UTC).
    {"the game services' leaderboard and achievements tables",
     "CREATE TABLE leaderboard_scores(leaderboard TEXT NOT NULL, player TEXT NOT NULL, score "
     "INTEGER NOT NULL, reported_at INTEGER NOT NULL, PRIMARY KEY (leaderboard, player)) "
     "STRICT, WITHOUT ROWID;"
     "CREATE TABLE achievements_unlocked(achievement TEXT NOT NULL, player TEXT NOT NULL, "
     "unlocked_at INTEGER NOT NULL, PRIMARY KEY (achievement, player)) STRICT, WITHOUT ROWID"},
    // 3: the online game services' own records, beside the values and never among them: a few
    // named texts (the device's key, its sessions, the last copy of each screen) and the
    // reports queued for a server, in the order made, each until the server has answered it.
    {"the online game services' records and queue of reports",
     "CREATE TABLE online_values(name TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL) STRICT, "
     "WITHOUT ROWID;"
     "CREATE TABLE online_reports(seq INTEGER NOT NULL PRIMARY KEY, id TEXT NOT NULL UNIQUE, "
     "server TEXT NOT NULL, public_key TEXT NOT NULL, path TEXT NOT NULL, body TEXT NOT NULL, "
     "queued_at INTEGER NOT NULL) STRICT"},
    // 4: the run being played, kept in pieces with every commit of the values it made, so that
    // a game that ended without finishing it (killed, a power cut) hands it over when it starts
    // again: part 0 is the run's start, parts 1... its events in order, part -1 the last event,
    // which may still grow (host::RunJournal).
    {"the run being played",
     "CREATE TABLE open_run(part INTEGER NOT NULL PRIMARY KEY, bytes BLOB NOT NULL) STRICT"},
    // Add the next step here.
};

}  // namespace

std::span<const StoreMigration> storeMigrations() {
  return kSteps;
}

}  // namespace engine
