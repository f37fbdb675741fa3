// Replays the runs that determinism_runs recorded, each seed's runs in order, each from the
// values the one before it ended with (as the server replays a player's runs), and prints
// what each replay ended with. Built natively and for node (web/web.cmake: replay_node.js),
// so that every build's replay of the same runs can be compared.
//
//   replay_runs ASSETS_FOLDER RUNS_FOLDER [SEED...]   (no seeds: every seed in the folder)
//
// One line a run, in seed order:  run SEED INDEX SCENE END_DIGEST   (or FAILED and why)
// and on stderr the frames replayed and the time they took.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/run_log.h"
#include "host/run_replay.h"
#include "tests/determinism/run_files.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: replay_runs ASSETS_FOLDER RUNS_FOLDER [SEED...]\n";
    return 2;
  }
  try {
    const host::ReplayAssets assets{std::filesystem::path(argv[1])};
    const std::filesystem::path folder = argv[2];
    std::vector<std::uint64_t> seeds;
    for (int i = 3; i < argc; ++i) seeds.push_back(std::stoull(argv[i]));
    if (seeds.empty()) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("seed-") && name.ends_with(".runs"))
          seeds.push_back(std::stoull(name.substr(5, name.size() - 10)));
      }
      std::sort(seeds.begin(), seeds.end());
    }
    if (seeds.empty()) throw std::runtime_error("no runs in " + folder.string());

    int failures = 0;
    std::int64_t frames = 0, runs = 0;
    double replaying = 0;
    for (const std::uint64_t seed : seeds) {
      const std::vector<host::RunLog> log =
          determinism::decodeRuns(determinism::readAll(determinism::runsFile(folder, seed)));
      engine::StoreValues values =
          determinism::decodeValues(determinism::readAll(determinism::valuesFile(folder, seed)));
      for (std::size_t i = 0; i < log.size(); ++i) {
        const auto started = std::chrono::steady_clock::now();
        host::ReplayResult replay = host::replayRun(log[i], values, assets);
        replaying +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << "run " << seed << " " << i + 1 << " " << log[i].start.scene << " ";
        if (!replay.replayed) {
          std::cout << "FAILED " << replay.problem << "\n";
          ++failures;
          break;
        }
        std::cout << host::digestText(host::digestOf(replay.endValues)) << "\n";
        frames += replay.frames;
        ++runs;
        values = std::move(replay.endValues);
      }
    }
    std::cerr << "replay_runs: " << runs << " runs, " << frames << " frames replayed in "
              << replaying << " s: " << static_cast<double>(frames) / replaying
              << " frames a second\n";
    return failures == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "replay_runs: " << e.what() << "\n";
    return 2;
  }
}
