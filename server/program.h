#pragma once

#include <string>

#include "server/http/listen_address.h"

namespace server {

// What the command line asks of wordslice-server.
struct ServerOptions {
  http::ListenAddress listen{"127.0.0.1", 8750};
  bool allowPublic = false;  // --public: listen beyond this machine
  std::string database;      // --db: a SQLite file or a postgresql:// URL; empty: the default
  std::string configFile;    // --config: empty for the game's own boards and achievements
  std::string siteFolder;    // --site: the web build's folder, served beside the API
  bool serveSite = false;    // whether --site was given (an empty folder name is refused)
  int ioThreads = 2;
  int connections = 8;  // database connections, and the handler threads that use them
};

// The database as the log may show it: a file's path, or a PostgreSQL URL without its
// password ("PostgreSQL postgresql://ana@db.internal/wordslice").
std::string describeDatabase(const std::string& spec);

// The default --db: server.db in the game's data folder ($XDG_DATA_HOME/wordslice).
std::string defaultDatabasePath();

// The program: parses the command line, opens the database (running its migrations), serves
// until SIGTERM or SIGINT, and returns the exit code (0 after a clean stop; 1 when it could
// not start, with one line on stderr saying why; 2 for a bad command line).
int runServer(int argc, char** argv);

}  // namespace server
