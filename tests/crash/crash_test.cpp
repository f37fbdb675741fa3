// The crash test: the autoplay bot plays on a real store file in a child process, which is
// killed with SIGKILL at a random moment, again and again. After every kill the store must
// open as it is (never moved aside), hold together (the found-word count matches the stored
// entries, the cumulative score matches the found words), stand exactly where a frame left it
// (so a purchase's 3 coins and 100 boxes landed together or not at all), and have kept
// everything committed before.
//
//   crash_test [--kills N] [--seed S] [--keep FOLDER] [--torn-commits] [--server PROGRAM]
//              [--found-words N]
//
// --torn-commits checks the test itself: the game's writes are made lasting one by one instead
// of a frame at a time, and the run must find faults (CI expects it to fail).
//
// The child reports the values each commit is about to make lasting, through a pipe, before
// making them so: the file must then hold the last report or the one before it (the state the
// previous kill left counts as the report before the child's first). The child numbers its
// reports; a gap in the numbers is a commit made without a report, and a fault. Prints the
// number of kills and of faults found; exits 0 when none was found.
//
// --found-words N starts from the store of a long-time player: N real words of the shipped
// list already found, with the score they are worth. A report then holds every found word and
// is larger than the pipe's buffer, so it reaches the parent in pieces; a kill in the middle
// of writing one leaves a piece the parent drops.
//
// --server PROGRAM runs wordslice-server beside it and the child reports to it (--services):
// after every kill the reports queued in the file are noted, and at the end a last run that is
// not killed sends what waits; every report the file ever held must then have reached the
// server, and the server must count none twice.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/bot/bot.h"
#include "app/cli/run_setup.h"
#include "app/local_game.h"
#include "engine/core/resources.h"
#include "engine/store/data_dir.h"
#include "engine/store/sqlite_store.h"
#include "game/state/keys.h"
#include "game/words/word_list.h"
#include "host/run_log.h"

namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;

// What a store holds that the checks compare, as one line of text.
std::string stateOf(const engine::Store& store) {
  std::ostringstream line;
  line << "coins " << store.getInt(keys::kCoins) << " box " << store.getInt(keys::kBox) << " best "
       << store.getInt(keys::kBestScore) << " first " << store.getInt(keys::kFirstTime) << " words "
       << store.getInt(keys::kNumberOfWords);
  for (const std::string& key : store.keysStartingWith(keys::kWordzPrefix))
    line << ' ' << key << '=' << store.getText(key);
  return line.str();
}

// What goes through the pipe, one frame at a time: the body's length in decimal, a newline,
// then the body. A report's body is "report", its number and the state; "tear" marks a write
// made lasting alone (--torn-commits). A frame may be any size: the parent reads until it has
// the whole body, however the pipe splits it.
std::string frame(const std::string& body) {
  return std::to_string(body.size()) + '\n' + body;
}

// Writes all of `bytes`, blocking while the pipe is full (the parent reads it as it waits).
void writeAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(5);
    done += static_cast<std::size_t>(n);
  }
}

// The store the child's game runs on: before each commit that follows a write, it reports the
// state the commit is about to make lasting. A commit with no write since the last report
// leaves the file where that report said, so it is not reported (a long-time player's report
// is large, and most frames write nothing).
//
// With `torn`, the test checks itself: every write is made lasting on its own, a moment after
// the last, as a store without frame transactions would; the kills must then find files that
// stand between two frames.
class ReportingStore final : public engine::Store {
 public:
  ReportingStore(std::unique_ptr<engine::Store> inner, int fd, bool torn)
      : inner_(std::move(inner)), fd_(fd), torn_(torn) {}

  std::int32_t getInt(std::string_view key) const override { return inner_->getInt(key); }
  void setInt(std::string_view key, std::int32_t v) override {
    inner_->setInt(key, v);
    written_ = true;
    tear();
  }
  std::string getText(std::string_view key) const override { return inner_->getText(key); }
  void setText(std::string_view key, std::string_view v) override {
    inner_->setText(key, v);
    written_ = true;
    tear();
  }
  void deleteAll() override {
    inner_->deleteAll();
    written_ = true;
  }
  std::vector<std::string> keysStartingWith(std::string_view prefix) const override {
    return inner_->keysStartingWith(prefix);
  }
  const engine::StoreValues& allValues() const override { return inner_->allValues(); }
  void commit() override {
    // A commit that fails keeps its writes pending for the next, which then lands the state
    // this report holds: the flag is cleared here, not after the commit.
    if (written_) {
      written_ = false;
      writeAll(fd_, frame("report " + std::to_string(++reports_) + ' ' + stateOf(*inner_)));
    }
    inner_->commit();
  }

 private:
  // A write made lasting alone, said on the pipe, and a pause in which a kill can find it.
  void tear() {
    if (!torn_) return;
    inner_->commit();
    writeAll(fd_, frame("tear"));
    ::usleep(20000);
  }

  std::unique_ptr<engine::Store> inner_;
  int fd_;
  bool torn_;
  bool written_ = false;
  std::int64_t reports_ = 0;  // the number of the last report, counted from 1 in each child
};

// wordslice-server in a process of its own, on a free loopback port, for as long as it lives.
class ServerProcess {
 public:
  ServerProcess(const std::string& program, const fs::path& folder) {
    const std::string out = (folder / "server.out").string();
    const std::string db = (folder / "server.db").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    std::vector<std::string> args = {program, "--listen", "127.0.0.1:0", "--db", db};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) throw std::runtime_error("cannot start " + program);
    static const std::regex ready("listening on (http://127\\.0\\.0\\.1:[0-9]+)");
    for (int i = 0; i < 1500 && url.empty(); ++i) {
      std::ifstream in(out);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      std::smatch m;
      if (std::regex_search(text, m, ready))
        url = m[1];
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (url.empty()) throw std::runtime_error(program + " did not say where it listens");
    database = db;
  }
  ~ServerProcess() { stop(); }
  // SIGSTOP: the server takes connections (the kernel does) and answers none, as a server
  // that hangs; SIGCONT lets it go on.
  void freeze(bool frozen) {
    if (pid_ > 0) ::kill(pid_, frozen ? SIGSTOP : SIGCONT);
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  std::string url;
  std::string database;

 private:
  pid_t pid_ = -1;
};

// The first column of a query's rows in an SQLite file: the ids of the reports a store has
// queued, or of those a server has counted.
std::multiset<std::string> idsIn(const std::string& path, const char* sql) {
  std::multiset<std::string> ids;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    sqlite3_exec(
        db, sql,
        [](void* into, int, char** values, char**) {
          static_cast<std::multiset<std::string>*>(into)->insert(values[0] ? values[0] : "");
          return 0;
        },
        &ids, nullptr);
  sqlite3_close(db);
  return ids;
}

// The last run, not killed: plays until every queued report has been answered, ends its run
// as the program would, and waits for that to be answered too (30 s at most).
[[noreturn]] void deliverAndExit(const fs::path& store, const std::string& services) {
  app::HostOptions options;
  options.store = store.string();
  options.echoLog = false;
  options.services = services;
  std::ostringstream err;
  auto host = app::startHost(options, "Splash", {}, "crash_test", err);
  if (!host) std::_Exit(3);
  bool finished = false;
  for (int i = 0; i < 15000; ++i) {
    host->step(1.0 / 60);
    if (i > 10 && host->games().reportsWaiting() == 0) {
      if (finished) {
        host.reset();
        std::_Exit(0);
      }
      host->finishRuns();
      finished = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::_Exit(5);
}

// The first value of an SQLite file's query, or nothing.
std::optional<std::string> textIn(const std::string& path, const char* sql) {
  const auto rows = idsIn(path, sql);
  if (rows.empty()) return std::nullopt;
  return *rows.begin();
}

[[noreturn]] void playUntilKilled(const fs::path& store, std::uint64_t seed, int fd, bool torn,
                                  const std::string& services) {
  app::HostOptions options;
  options.seed = seed;
  options.store = store.string();
  options.echoLog = false;
  options.services = services;
  options.wrapStore = [fd, torn](std::unique_ptr<engine::Store> opened) {
    return std::make_unique<ReportingStore>(std::move(opened), fd, torn);
  };
  std::ostringstream err;
  auto host = app::startHost(options, "Splash", {}, "crash_test", err);
  if (!host) {
    std::cerr << err.str();
    std::_Exit(3);
  }
  app::Bot bot(*host);
  while (bot.playFor(1)) {
  }
  std::_Exit(4);  // the game stopped by itself: not what a crash test expects
}

// How many of the values two reports hold differ.
int changedValues(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::vector<std::string> left, right;
  for (std::string w; x >> w;) left.push_back(w);
  for (std::string w; y >> w;) right.push_back(w);
  int changed = static_cast<int>(left.size() > right.size() ? left.size() - right.size()
                                                            : right.size() - left.size());
  for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i)
    if (left[i] != right[i]) ++changed;
  return changed;
}

// The points of a word as the game counts them: 10 per 16-bit unit of its text.
std::int64_t pointsOf(const std::string& word) {
  std::int64_t units = 0;
  for (const char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;
  }
  return units * 10;
}

// A state the file may stand at: one the child reported (numbered from 1), or the one the
// previous kill left (0).
struct Report {
  std::int64_t number = 0;
  std::string state;
};

// A long-time player's store: `count` real words of the shipped list as the game stores them
// (every fifth, so that the bot still finds new ones between them), with the score they are
// worth. Returns the number stored.
std::int32_t storeFoundWords(const fs::path& path, std::int32_t count) {
  engine::Resources assets(WORDSLICE_SOURCE_ASSETS);
  const game::WordList list(assets.text("dictionary").value_or(""));
  auto opened = engine::SqliteStore::open(path.string());
  std::int32_t stored = 0;
  std::int64_t points = 0;
  for (std::size_t i = 0; stored < count && i < list.size(); i += 5, ++stored) {
    opened.store->setText(keys::wordz(static_cast<std::size_t>(stored)), list[i]);
    points += pointsOf(std::string(list[i]));
  }
  opened.store->setInt(keys::kNumberOfWords, stored);
  opened.store->setInt(keys::kBestScore, static_cast<std::int32_t>(points));
  opened.store->commit();
  return stored;
}

struct Checker {
  std::optional<std::string> lastState;  // where the last check found the file
  std::int32_t lastBest = 0;
  std::int32_t lastWords = 0;
  std::map<std::string, std::string> lastEntries;  // Wordz key -> word, as last seen
  int faults = 0;

  void fault(int kill, const std::string& what) {
    ++faults;
    std::cerr << "kill " << kill << ": " << what << "\n";
  }

  // `reports`: the last states the child was about to commit, in order, after the state the
  // previous check found.
  void check(int kill, const fs::path& path, const std::vector<Report>& reports) {
    std::unique_ptr<engine::SqliteStore> store;
    try {
      auto opened = engine::SqliteStore::open(path.string(), std::chrono::system_clock::now(),
                                              engine::storeMigrations(),
                                              engine::SqliteStore::WhenForeign::kRefuse);
      if (opened.notice) fault(kill, "the store opened with a notice: " + *opened.notice);
      store = std::move(opened.store);
    } catch (const engine::StoreError& e) {
      fault(kill, std::string("the store does not open: ") + e.what());
      return;
    }
    const std::string state = stateOf(*store);

    // Exactly where a frame left it: the last report (its commit landed) or the one before.
    if (!reports.empty()) {
      const bool atLast = state == reports.back().state;
      const bool atBefore = reports.size() >= 2 && state == reports[reports.size() - 2].state;
      if (!atLast && !atBefore)
        fault(kill, "the store is at no frame's end:\n  file:   " + state +
                        "\n  last:   " + reports.back().state + " (report " +
                        std::to_string(reports.back().number) + ")");
    }
    lastState = state;

    // The found words hold together, and the score is theirs.
    const std::int32_t count = store->getInt(keys::kNumberOfWords);
    const std::vector<std::string> entries = store->keysStartingWith(keys::kWordzPrefix);
    if (static_cast<std::size_t>(std::max(count, 0)) != entries.size())
      fault(kill, "numberOfWords is " + std::to_string(count) + " but " +
                      std::to_string(entries.size()) + " entries are stored");
    std::int64_t points = 0;
    std::map<std::string, std::string> now;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string word = store->getText(keys::wordz(static_cast<std::size_t>(i)));
      if (word.empty()) fault(kill, "entry " + std::to_string(i) + " is empty");
      points += pointsOf(word);
      now[keys::wordz(static_cast<std::size_t>(i))] = word;
    }
    if (points != store->getInt(keys::kBestScore))
      fault(kill, "the score is " + std::to_string(store->getInt(keys::kBestScore)) +
                      " but the found words are worth " + std::to_string(points));

    // Nothing committed before is lost.
    if (store->getInt(keys::kBestScore) < lastBest)
      fault(kill, "the score fell from " + std::to_string(lastBest));
    if (count < lastWords) fault(kill, "found words were lost");
    for (const auto& [key, word] : lastEntries)
      if (now[key] != word) fault(kill, key + " changed from " + word);
    lastBest = store->getInt(keys::kBestScore);
    lastWords = count;
    lastEntries = std::move(now);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int kills = 20;
  std::uint64_t seed = 1;
  std::optional<fs::path> keep;
  bool torn = false;
  std::string serverProgram;
  std::int32_t foundWords = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--kills" && i + 1 < argc) {
      kills = std::atoi(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else if (arg == "--torn-commits") {
      torn = true;
    } else if (arg == "--server" && i + 1 < argc) {
      serverProgram = argv[++i];
    } else if (arg == "--found-words" && i + 1 < argc) {
      foundWords = std::atoi(argv[++i]);
    } else {
      std::cerr << "usage: crash_test [--kills N] [--seed S] [--keep FOLDER] [--torn-commits] "
                   "[--server PROGRAM] [--found-words N]\n";
      return 2;
    }
  }
  if (kills < 1) {
    std::cerr << "crash_test: --kills needs a number of at least 1\n";
    return 2;
  }
  if (foundWords < 0) {
    std::cerr << "crash_test: --found-words needs a number of at least 0\n";
    return 2;
  }
  const fs::path folder =
      keep ? *keep : fs::temp_directory_path() / ("wordslice-crash-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path store = folder / "store.db";
  std::mt19937_64 random(seed);
  // Most kills land in play; some during the start (opening, the first scenes).
  std::uniform_int_distribution<int> delayMs(5, 1500);

  std::unique_ptr<ServerProcess> server;
  if (!serverProgram.empty()) server = std::make_unique<ServerProcess>(serverProgram, folder);
  const std::string services = server ? server->url : std::string();
  std::set<std::string> queuedIds;  // every report id a kill found in the store's file

  Checker checker;
  if (foundWords > 0) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(store.string() + suffix);
    const std::int32_t stored = storeFoundWords(store, foundWords);
    if (stored != foundWords) {
      std::cerr << "crash_test: the shipped list gives only " << stored << " words\n";
      return 2;
    }
    // The filled store is the first state the file may stand at, and everything the kills
    // must keep.
    checker.check(0, store, {});
  }
  std::int64_t reportsSeen = 0;
  std::size_t largestReport = 0;
  int cutFrames = 0;  // frames a kill cut short, dropped
  for (int kill = 1; kill <= kills; ++kill) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return 2;
    // Every third run plays with the server hanging, so that reports wait in the file when
    // the kill comes.
    const bool frozen = server && kill % 3 == 1 && kill > 1;
    if (frozen) server->freeze(true);
    // No connection to the store is open here: the child opens its own.
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
      ::close(pipeFds[0]);
      playUntilKilled(store, seed * 1000 + static_cast<std::uint64_t>(kill), pipeFds[1], torn,
                      services);
    }
    ::close(pipeFds[1]);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

    std::vector<Report> reports;
    if (checker.lastState) reports.push_back({0, *checker.lastState});
    std::string partial;      // bytes read and not yet a whole frame
    std::size_t taken = 0;    // how many of them earlier frames took
    std::int64_t number = 0;  // the number of the child's last report
    bool garbled = false;
    bool tore = false;
    // Takes every whole frame out of what has been read; a frame not yet whole waits for more.
    auto takeFrames = [&] {
      while (!garbled) {
        const std::size_t end = partial.find('\n', taken);
        if (end == std::string::npos) break;
        const std::string header = partial.substr(taken, end - taken);
        if (header.empty() || header.size() > 9 ||
            header.find_first_not_of("0123456789") != std::string::npos) {
          garbled = true;
          checker.fault(kill, "a frame from the child does not start with its length: " +
                                  header.substr(0, 40));
          break;
        }
        const std::size_t length = std::stoul(header);
        if (partial.size() - (end + 1) < length) break;
        const std::string body = partial.substr(end + 1, length);
        taken = end + 1 + length;
        if (body == "tear") {
          tore = true;
          continue;
        }
        std::istringstream in(body);
        std::string kind;
        std::int64_t n = 0;
        in >> kind >> n;
        if (kind != "report" || !in || in.get() != ' ') {
          garbled = true;
          checker.fault(kill, "a frame from the child is no report: " + body.substr(0, 40));
          break;
        }
        if (n != number + 1)
          checker.fault(kill, "report " + std::to_string(n) + " came after report " +
                                  std::to_string(number) + ": a commit went unreported");
        number = n;
        reports.push_back({n, body.substr(static_cast<std::size_t>(in.tellg()))});
        largestReport = std::max(largestReport, length);
        // Only the last two matter; keep memory flat however long the child plays.
        if (reports.size() > 4) reports.erase(reports.begin(), reports.end() - 2);
        ++reportsSeen;
      }
      // Drop what the frames took once it is a good part of the buffer, not after each one.
      if (taken > 0 && taken * 2 >= partial.size()) {
        partial.erase(0, taken);
        taken = 0;
      }
    };
    // Reads what the pipe holds, waiting up to `timeoutMs` for something; false once the child
    // has closed it (or nothing came).
    auto drain = [&](int timeoutMs) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return false;
      char buffer[65536];
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n <= 0) return n == 0 ? false : true;
      partial.append(buffer, static_cast<std::size_t>(n));
      takeFrames();
      return true;
    };
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(delayMs(random) + (frozen ? 2500 : 0));
    while (std::chrono::steady_clock::now() < until) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      drain(static_cast<int>(std::max<std::int64_t>(left, 0)));
    }
    // Every other kill waits for a commit that changes several values at once (a purchase, a
    // new word with its score) and strikes the moment it is reported, while the child is
    // making it lasting.
    if (kill % 2 == 0) {
      const std::string before = reports.empty() ? std::string() : reports.back().state;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      tore = false;
      auto several = [&] {
        if (torn && tore) return true;  // in the middle of a frame's writes
        if (reports.empty() || reports.back().state == before) return false;
        return changedValues(before, reports.back().state) >= 2;
      };
      while (!several() && std::chrono::steady_clock::now() < giveUp) drain(5);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (drain(0)) {
    }
    ::close(pipeFds[0]);
    // The child may die in the middle of writing a frame; the commit it was to report had not
    // begun, so the piece says nothing and is dropped.
    if (!garbled && taken < partial.size()) ++cutFrames;
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
      checker.fault(kill, "the child ended by itself with status " + std::to_string(status));
    }
    if (frozen) server->freeze(false);
    checker.check(kill, store, reports);
    for (const std::string& id : idsIn(store.string(), "SELECT id FROM online_reports"))
      queuedIds.insert(id);
  }
  if (server) {
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) deliverAndExit(store, services);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The server replays the runs it was sent in their order, on threads of its own.
    for (int i = 0; i < 600 && textIn(server->database,
                                      "SELECT count(*) FROM runs WHERE status IN ('queued', "
                                      "'waiting_version')") != "0";
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server->stop();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      checker.fault(
          kills, "the last run did not send every report (status " + std::to_string(status) + ")");
    const auto left = idsIn(store.string(), "SELECT id FROM online_reports");
    const auto counted = idsIn(server->database, "SELECT id FROM reports");
    if (!left.empty()) checker.fault(kills, std::to_string(left.size()) + " reports still queued");
    std::size_t lost = 0;
    for (const std::string& id : queuedIds) lost += counted.count(id) == 0 ? 1u : 0u;
    for (const std::string& id : counted)
      if (counted.count(id) > 1) checker.fault(kills, "report " + id + " counted twice");
    if (lost > 0)
      checker.fault(kills, std::to_string(lost) + " queued reports never reached the server");
    std::cout << "crash_test: " << queuedIds.size() << " reports found queued after kills, "
              << counted.size() << " counted by the server\n";
    // The server took every run, the ones cut short by a kill included (the file kept each as
    // far as the values it held), and holds exactly the progress the file does.
    const auto held = textIn(server->database, "SELECT digest FROM progress");
    auto opened = engine::SqliteStore::open(store.string());
    const std::string here = host::digestText(host::digestOf(opened.store->allValues()));
    const auto runs = idsIn(server->database, "SELECT status FROM runs");
    std::cout << "crash_test: the server replayed " << runs.count("verified") << " runs; "
              << runs.size() - runs.count("verified") << " it did not take\n";
    if (held != here)
      checker.fault(kills, "the server holds progress " + held.value_or("(none)") +
                               ", the file's values are " + here);
    for (const std::string& outcome : {std::string("mismatch"), std::string("refused")})
      if (runs.count(outcome) > 0)
        checker.fault(kills, std::to_string(runs.count(outcome)) + " runs " + outcome + ": " +
                                 textIn(server->database,
                                        "SELECT group_concat(coalesce(reason, '-'), ', ') FROM "
                                        "runs WHERE status IN ('mismatch', 'refused')")
                                     .value_or(""));
  }
  std::cout << "crash_test: " << kills << " kills, " << checker.faults << " faults, " << reportsSeen
            << " commits reported, score " << checker.lastBest << " with " << checker.lastWords
            << " found words\n";
  std::cout << "crash_test: the largest report was " << largestReport << " bytes; " << cutFrames
            << " reports cut short by a kill were dropped\n";
  if (!keep) fs::remove_all(folder);
  return checker.faults == 0 ? 0 : 1;
}
