// Plays the autoplay bot for a few game minutes on each of a range of seeds, with the host
// recording runs, and writes the runs, the values each session began with, and what each run
// and each session ended with (the digests of the store's values), for the replayers of every
// build to check (tests/determinism/check_builds.py).
//
//   determinism_runs OUT_FOLDER [--seeds FIRST LAST] [--minutes M] [--threads N]
//
// OUT_FOLDER/recorded.txt, one line each, in seed order:
//   bot SEED END_DIGEST SCORE COINS BOXES FRAMES RUNS
//   run SEED INDEX SCENE END_DIGEST
// Each session runs on a thread of its own, several at once: a game is one thread's.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/bot/bot.h"
#include "app/local_game.h"
#include "host/run_log.h"
#include "tests/determinism/run_files.h"

namespace {

struct Session {
  std::uint64_t seed = 0;
  std::vector<host::RunLog> runs;
  engine::StoreValues startValues, endValues;
  app::BotSummary summary;
};

Session play(std::uint64_t seed, double gameSeconds) {
  Session s;
  s.seed = seed;
  app::HostOptions options;
  options.seed = seed;
  options.echoLog = false;
  app::LocalGame game(options);
  game.store().commit();
  s.startValues = game.store().allValues();
  game.recordRuns([&](host::RunLog run) { s.runs.push_back(std::move(run)); });
  game.start("Splash");
  app::Bot bot(game);
  if (!bot.playFor(gameSeconds))
    throw std::runtime_error("seed " + std::to_string(seed) + ": the game stopped");
  game.finishRuns();
  game.store().commit();
  s.endValues = game.store().allValues();
  s.summary = bot.summary();
  return s;
}

int usage() {
  std::cerr << "usage: determinism_runs OUT_FOLDER [--seeds FIRST LAST] [--minutes M] "
               "[--threads N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::filesystem::path out = argv[1];
  std::uint64_t first = 1, last = 50;
  double minutes = 3;
  unsigned threads = 4;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seeds" && i + 2 < argc) {
      first = std::stoull(argv[++i]);
      last = std::stoull(argv[++i]);
    } else if (arg == "--minutes" && i + 1 < argc) {
      minutes = std::stod(argv[++i]);
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = static_cast<unsigned>(std::max(1, std::stoi(argv[++i])));
    } else {
      return usage();
    }
  }
  if (last < first) return usage();
  std::filesystem::create_directories(out);

  const std::size_t count = last - first + 1;
  std::vector<Session> sessions(count);
  std::atomic<std::size_t> next{0};
  std::mutex failedLock;
  std::string failed;
  const auto started = std::chrono::steady_clock::now();
  const auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        sessions[i] = play(first + i, minutes * 60);
      } catch (const std::exception& e) {
        const std::lock_guard<std::mutex> held(failedLock);
        failed += std::string(e.what()) + "\n";
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::min<std::size_t>(threads, count); ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  if (!failed.empty()) {
    std::cerr << "determinism_runs: " << failed;
    return 1;
  }

  std::string recorded;
  std::int64_t frames = 0, runs = 0;
  for (const Session& s : sessions) {
    determinism::writeAll(determinism::runsFile(out, s.seed), determinism::encodeRuns(s.runs));
    determinism::writeAll(determinism::valuesFile(out, s.seed),
                          determinism::encodeValues(s.startValues));
    const host::RunClaim end = host::claimOf(s.endValues);
    recorded += "bot " + std::to_string(s.seed) + " " +
                host::digestText(host::digestOf(s.endValues)) + " " + std::to_string(end.score) +
                " " + std::to_string(end.coins) + " " + std::to_string(end.boxes) + " " +
                std::to_string(s.summary.frames) + " " + std::to_string(s.runs.size()) + "\n";
    for (std::size_t i = 0; i < s.runs.size(); ++i)
      recorded += "run " + std::to_string(s.seed) + " " + std::to_string(i + 1) + " " +
                  s.runs[i].start.scene + " " + host::digestText(s.runs[i].claim.valuesDigest) +
                  "\n";
    frames += s.summary.frames;
    runs += static_cast<std::int64_t>(s.runs.size());
  }
  determinism::writeAll(out / "recorded.txt", recorded);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cerr << "determinism_runs: " << count << " sessions of " << minutes << " game minutes, "
            << runs << " runs, " << frames << " frames in " << seconds << " s on " << threads
            << " threads\n";
  return 0;
}
