// The crash test: the autoplay bot plays on a real store file in a child process, which is
// killed with SIGKILL at a random moment, again and again. After every kill the store must
// open as it is (never moved aside), hold together (the found-word count matches the stored
// entries, the cumulative score matches the found words), stand exactly where a frame left it
// (so a purchase's 3 coins and 100 boxes landed together or not at all), and have kept
// everything committed before.
//
//   crash_test [--kills N] [--seed S] [--keep FOLDER] [--torn-commits]
//
// --torn-commits checks the test itself: the game's writes are made lasting one by one instead
// of a frame at a time, and the run must find faults (CI expects it to fail).
//
// The child reports the values each commit is about to make lasting, through a pipe, before
// making them so: the file must then hold the last report or the one before it. Prints the
// number of kills and of faults found; exits 0 when none was found.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/local_game.h"
#include "app/run_setup.h"
#include "engine/store/data_dir.h"
#include "engine/store/sqlite_store.h"
#include "game/state/keys.h"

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

// The store the child's game runs on: before each commit it reports the state the commit is
// about to make lasting, in one write of less than PIPE_BUF bytes (so never torn).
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
    tear();
  }
  std::string getText(std::string_view key) const override { return inner_->getText(key); }
  void setText(std::string_view key, std::string_view v) override {
    inner_->setText(key, v);
    tear();
  }
  void deleteAll() override { inner_->deleteAll(); }
  std::vector<std::string> keysStartingWith(std::string_view prefix) const override {
    return inner_->keysStartingWith(prefix);
  }
  void commit() override {
    std::string line = stateOf(*inner_);
    if (line.size() < 4000) {
      line += '\n';
      if (::write(fd_, line.data(), line.size()) < 0) std::_Exit(5);
    }
    inner_->commit();
  }

 private:
  // A write made lasting alone, said on the pipe, and a pause in which a kill can find it.
  void tear() {
    if (!torn_) return;
    inner_->commit();
    if (::write(fd_, "tear\n", 5) < 0) std::_Exit(5);
    ::usleep(20000);
  }

  std::unique_ptr<engine::Store> inner_;
  int fd_;
  bool torn_;
};

[[noreturn]] void playUntilKilled(const fs::path& store, std::uint64_t seed, int fd, bool torn) {
  app::HostOptions options;
  options.seed = seed;
  options.store = store.string();
  options.echoLog = false;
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

struct Checker {
  std::int32_t lastBest = 0;
  std::int32_t lastWords = 0;
  std::map<std::string, std::string> lastEntries;  // Wordz key -> word, as last seen
  int faults = 0;

  void fault(int kill, const std::string& what) {
    ++faults;
    std::cerr << "kill " << kill << ": " << what << "\n";
  }

  // `reports`: every state the child was about to commit, in order.
  void check(int kill, const fs::path& path, const std::vector<std::string>& reports) {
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
      const bool atLast = state == reports.back();
      const bool atBefore = reports.size() >= 2 && state == reports[reports.size() - 2];
      if (!atLast && !atBefore)
        fault(kill, "the store is at no frame's end:\n  file:   " + state +
                        "\n  last:   " + reports.back());
    }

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
    } else {
      std::cerr << "usage: crash_test [--kills N] [--seed S] [--keep FOLDER] [--torn-commits]\n";
      return 2;
    }
  }
  if (kills < 1) {
    std::cerr << "crash_test: --kills needs a number of at least 1\n";
    return 2;
  }
  const fs::path folder =
      keep ? *keep : fs::temp_directory_path() / ("wordslice-crash-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path store = folder / "store.db";
  std::mt19937_64 random(seed);
  // Most kills land in play; some during the start (opening, the first scenes).
  std::uniform_int_distribution<int> delayMs(5, 1500);

  Checker checker;
  std::int64_t reportsSeen = 0;
  for (int kill = 1; kill <= kills; ++kill) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return 2;
    // No connection to the store is open here: the child opens its own.
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
      ::close(pipeFds[0]);
      playUntilKilled(store, seed * 1000 + static_cast<std::uint64_t>(kill), pipeFds[1], torn);
    }
    ::close(pipeFds[1]);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

    std::vector<std::string> reports;
    std::string partial;
    bool tore = false;
    auto drain = [&](int timeoutMs) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return false;
      char buffer[65536];
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n <= 0) return n == 0 ? false : true;
      partial.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
        if (partial.compare(0, end, "tear") == 0) {
          tore = true;
          partial.erase(0, end + 1);
          continue;
        }
        reports.push_back(partial.substr(0, end));
        partial.erase(0, end + 1);
        // Only the last two matter; keep memory flat however long the child plays.
        if (reports.size() > 4) reports.erase(reports.begin(), reports.end() - 2);
        ++reportsSeen;
      }
      return true;
    };
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(random));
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
      const std::string before = reports.empty() ? std::string() : reports.back();
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      tore = false;
      auto several = [&] {
        if (torn && tore) return true;  // in the middle of a frame's writes
        if (reports.empty() || reports.back() == before) return false;
        return changedValues(before, reports.back()) >= 2;
      };
      while (!several() && std::chrono::steady_clock::now() < giveUp) drain(5);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (drain(0)) {
    }
    ::close(pipeFds[0]);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
      checker.fault(kill, "the child ended by itself with status " + std::to_string(status));
    }
    checker.check(kill, store, reports);
  }
  std::cout << "crash_test: " << kills << " kills, " << checker.faults << " faults, " << reportsSeen
            << " commits reported, score " << checker.lastBest << " with " << checker.lastWords
            << " found words\n";
  if (!keep) fs::remove_all(folder);
  return checker.faults == 0 ? 0 : 1;
}
