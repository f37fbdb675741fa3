/*
 * Keeps scores and unlocked achievements, by player, as one JSON text in a BrowserStorage. The
 * constructor loads that text into the maps, and save() rewrites it whole from them. Both go by
 * saving_, which load() turns off where writing would destroy something it could not take in.
 */
#include "web/web_service_records.h"

#include <nlohmann/json.hpp>

#include "engine/store/data_dir.h"

namespace web {

namespace {

// The types are checked here so that the get calls in load() cannot throw; contains comes first
// because a const json must not be indexed by an absent key.
bool isRecord(const nlohmann::json& r, const char* what) {
  return r.is_object() && r.contains(what) && r[what].is_string() && r.contains("player") &&
         r["player"].is_string() && r.contains("at") && r["at"].is_number_integer();
}

}  // namespace

WebServiceRecords::WebServiceRecords(BrowserStorage& storage) : storage_(storage) {
  load();
}

void WebServiceRecords::load() {
  const std::optional<std::string> saved = storage_.read();
  if (!saved) return;
  // With exceptions off, damaged text gives a discarded value and so reaches the keepAside branch
  // below.
  const nlohmann::json doc = nlohmann::json::parse(*saved, nullptr, false);
  const bool readable = !doc.is_discarded() && doc.is_object() && doc.contains("version") &&
                        doc["version"].is_number_integer() && doc.contains("scores") &&
                        doc["scores"].is_array() && doc.contains("unlocked") &&
                        doc["unlocked"].is_array();
  if (!readable) {
    // Writing over it would lose it for good; kept aside, it can still be looked at.
    saving_ = storage_.keepAside(*saved);
    return;
  }
  // An entry of the wrong shape is skipped alone, and of two for the same board and player the
  // later one wins.
  for (const nlohmann::json& r : doc["scores"])
    if (isRecord(r, "leaderboard") && r.contains("score") && r["score"].is_number_integer())
      scores_[r["leaderboard"].get<std::string>()][r["player"].get<std::string>()] = {
          r["score"].get<std::int64_t>(), r["at"].get<std::int64_t>()};
  for (const nlohmann::json& r : doc["unlocked"])
    if (isRecord(r, "achievement"))
      unlocked_[r["achievement"].get<std::string>()][r["player"].get<std::string>()] =
          r["at"].get<std::int64_t>();
  // Records of a later version are still shown but not written back: save() would stamp them
  // kVersion and drop any fields unknown here.
  if (doc["version"].get<std::int64_t>() > kVersion) saving_ = false;
}

void WebServiceRecords::save() {
  if (!saving_) return;
  nlohmann::json scores = nlohmann::json::array();
  for (const auto& [board, players] : scores_)
    for (const auto& [player, best] : players)
      scores.push_back(
          {{"leaderboard", board}, {"player", player}, {"score", best.score}, {"at", best.at}});
  nlohmann::json unlocked = nlohmann::json::array();
  for (const auto& [achievement, players] : unlocked_)
    for (const auto& [player, at] : players)
      unlocked.push_back({{"achievement", achievement}, {"player", player}, {"at", at}});
  const nlohmann::json doc = {{"version", kVersion}, {"scores", scores}, {"unlocked", unlocked}};
  if (!storage_.write(doc.dump()))
    throw engine::StoreError("the browser refused to keep the game services' records");
}

}  // namespace web
