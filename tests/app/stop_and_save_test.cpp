// A run that is stopped by a signal, or whose disk fills up, ends cleanly and says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/run_setup.h"
#include "app/local_game.h"
#include "engine/store/sqlite_store.h"
#include "tests/app/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The integer a store file holds under `key`, read past the owner's lock as any reader may;
// nothing while the file or the key is not there yet.
std::optional<long long> storedInt(const fs::path& file, const char* key) {
  sqlite3* db = nullptr;
  std::optional<long long> value;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* row = nullptr;
    const std::string sql = std::string("SELECT int_value FROM kv WHERE key = '") + key + "'";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &row, nullptr) == SQLITE_OK &&
        sqlite3_step(row) == SQLITE_ROW)
      value = sqlite3_column_int64(row, 0);
    sqlite3_finalize(row);
  }
  sqlite3_close_v2(db);
  return value;
}

// The program in a child process, its output into `log`.
pid_t startProgram(std::vector<std::string> args, const fs::path& log) {
  args.insert(args.begin(), WORDSLICE_PROGRAM);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  return rc == 0 ? pid : -1;
}

// The child's exit code, -1 when it did not end by itself within `limit` (it is killed then)
// or ended by a signal.
int exitCodeWithin(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SignalCase {
  const char* name;
  int signal;
  // The run, given its store and a folder for its files.
  std::vector<std::string> (*args)(const fs::path& store, const app_tests::TempFolder& temp);
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class StopSignal : public ::testing::TestWithParam<SignalCase> {};

// Each run would go on for hours; the signal ends it within moments, with the store closed
// cleanly (its write-ahead log folded back and removed) and free for the next run.
TEST_P(StopSignal, EndsTheRunCleanlyWithTheStoreSaved) {
  const SignalCase& c = GetParam();
  app_tests::TempFolder temp;
  const fs::path store = temp.path / "store.db";
  const fs::path log = temp.path / "output.txt";
  const pid_t child = startProgram(c.args(store, temp), log);
  ASSERT_GT(child, 0);
  // The play scene's first frame writes the first-run defaults: the run is under way.
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (storedInt(store, "firsttime") != 1 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(::kill(child, c.signal), 0);
  EXPECT_EQ(exitCodeWithin(child, 60s), 128 + c.signal) << app_tests::TempFolder::read(log);
  EXPECT_FALSE(fs::exists(store.string() + "-wal")) << "the store was closed cleanly";
  auto reopened = engine::SqliteStore::open(store.string());
  EXPECT_EQ(reopened.store->getInt("firsttime"), 1);
  EXPECT_EQ(reopened.store->getInt("Box"), 100);
}

std::vector<std::string> headless(const fs::path& store, const app_tests::TempFolder&) {
  return {"--headless", "--frames", "100000000", "--store", store.string(), "--scene", "Start"};
}

std::vector<std::string> screenshot(const fs::path& store, const app_tests::TempFolder& temp) {
  return {"--screenshot", (temp.path / "shot.png").string(),
          "--frames",     "2000000000",
          "--store",      store.string(),
          "--scene",      "Start"};
}

// A scenario that paints a screenshot first, then plays on for a long time.
std::vector<std::string> scenario(const fs::path& store, const app_tests::TempFolder& temp) {
  const fs::path script =
      temp.write("long.scn", "store " + store.string() +
                                 "\nscene Start\nwait 2 frames\nscreenshot shot.png\n"
                                 "frames 1000000\nframes 1000000\nframes 1000000\n");
  return {"run", script.string()};
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StopSignal,
    ::testing::Values(SignalCase{"HeadlessTerm", SIGTERM, headless},
                      SignalCase{"HeadlessInt", SIGINT, headless},
                      SignalCase{"ScreenshotTerm", SIGTERM, screenshot},
                      SignalCase{"ScreenshotInt", SIGINT, screenshot},
                      SignalCase{"ScenarioAfterAScreenshotTerm", SIGTERM, scenario},
                      SignalCase{"ScenarioAfterAScreenshotInt", SIGINT, scenario}),
    [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

// A file system that fills up, as a size limit on every file makes it: the commits that no
// longer fit fail, the run goes on, the screen says so, and the run's end reports it with
// its own exit code. The child process takes the limit; the test's own files stay free.
TEST(DiskFull, TheRunGoesOnSaysSoAndEndsWithItsExitCode) {
  app_tests::TempFolder temp;
  const fs::path store = temp.path / "store.db";
  const fs::path report = temp.path / "report.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The shared-memory index beside the store needs 32 KiB; the log gets 7 commits.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{32768, 32768};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int code = 10;
    {
      app::HostOptions options;
      options.store = store.string();
      options.echoLog = false;
      std::ostringstream err;
      app::RunSetup setup;
      auto host = app::startHost(options, "Start", setup, "full", err);
      if (!host) ::_exit(11);
      for (int i = 0; i < 40; ++i) {
        host->store().setInt("Coins", 1000 + i);
        host->step();
      }
      const bool shown = host->world().savingFails();
      code = app::finishRun(*host, 0, "full", err);
      std::ofstream(report) << (shown ? "shown\n" : "not shown\n") << err.str();
      host.reset();
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), app::kExitNotSaved);
  const std::string said = app_tests::TempFolder::read(report);
  EXPECT_EQ(said.substr(0, 6), "shown\n");
  EXPECT_NE(
      said.find("full: the progress of this run could not be saved: Cannot save progress to " +
                store.string()),
      std::string::npos)
      << said;
  // What was saved before the disk filled is there, whole. (The last commit, as the game
  // closes, may still fit: it no longer carries the run being played.)
  auto reopened = engine::SqliteStore::open(store.string());
  EXPECT_FALSE(reopened.notice.has_value());
  EXPECT_GE(reopened.store->getInt("Coins"), 1000);
  EXPECT_LE(reopened.store->getInt("Coins"), 1039);
  EXPECT_EQ(reopened.store->getInt("firsttime"), 1);
}

TEST(Notices, AMissingWordListIsSaidOnceOnTheRunsErrorStream) {
  app_tests::TempFolder temp;
  fs::create_directory_symlink(fs::path(WORDSLICE_SOURCE_ASSETS) / "scenes", temp.path / "scenes");
  app::HostOptions options;
  options.assets = temp.path;
  options.echoLog = false;
  std::ostringstream err;
  auto host = app::startHost(options, "Start", {}, "here", err);
  ASSERT_TRUE(host);
  for (int i = 0; i < 5; ++i) host->step();
  EXPECT_EQ(err.str(), "The word list " + (temp.path / "dictionary").string() +
                           " could not be read (no such file), so every word counts as wrong.\n");
}

}  // namespace
