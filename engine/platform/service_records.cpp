/*
 * Keeps scores and unlocks in nested maps, where a change is decided against the memory copy first
 * and then passed to a virtual save hook. A report that changes nothing returns before the hook,
 * so storage hears only of real changes. Queries copy out of the maps and add no entries for
 * unknown names.
 */
#include "engine/platform/service_records.h"

#include <algorithm>
#include <tuple>

namespace engine {

bool ServiceRecords::reportScore(std::string_view leaderboard, std::string_view player,
                                 std::int64_t score, std::int64_t at) {
  auto board = scores_.find(leaderboard);
  if (board == scores_.end()) board = scores_.emplace(std::string(leaderboard), ByPlayer{}).first;
  auto kept = board->second.find(player);
  // A first score is kept whatever its value, even zero or below.
  if (kept != board->second.end() && kept->second.score >= score) return false;
  board->second[std::string(player)] = {score, at};
  saveScore(leaderboard, player, score, at);
  return true;
}

bool ServiceRecords::unlock(std::string_view achievement, std::string_view player,
                            std::int64_t at) {
  auto entry = unlocked_.find(achievement);
  if (entry == unlocked_.end())
    entry = unlocked_.emplace(std::string(achievement), Unlocked::mapped_type{}).first;
  // A repeated unlock stops here, so the first time stays.
  if (entry->second.find(player) != entry->second.end()) return false;
  entry->second.emplace(std::string(player), at);
  saveUnlock(achievement, player, at);
  return true;
}

std::vector<ServiceRecords::Score> ServiceRecords::scores(std::string_view leaderboard) const {
  std::vector<Score> out;
  const auto board = scores_.find(leaderboard);
  if (board == scores_.end()) return out;
  for (const auto& [player, best] : board->second) out.push_back({player, best.score, best.at});
  // Score is compared with a and b swapped, which puts higher scores first, while time runs
  // upward: 120 at time 3, 120 at time 5, then 90. The map yields players by name, and the stable
  // sort keeps that order for full ties.
  std::stable_sort(out.begin(), out.end(), [](const Score& a, const Score& b) {
    return std::tie(b.score, a.reportedAt) < std::tie(a.score, b.reportedAt);
  });
  return out;
}

std::optional<std::int64_t> ServiceRecords::unlockedAt(std::string_view achievement,
                                                       std::string_view player) const {
  const auto entry = unlocked_.find(achievement);
  if (entry == unlocked_.end()) return std::nullopt;
  const auto found = entry->second.find(player);
  if (found == entry->second.end()) return std::nullopt;
  return found->second;
}

}  // namespace engine
