/*
 * Keeps named texts and a queue of reports in memory, and beside them a running note of what a
 * store still has to write. Each edit goes to both: the live containers answer readers at once,
 * while the noted changes pile up until the store marks them saved. Restoring, from single records
 * or from one JSON text, fills the live containers alone, so data just read back is not written
 * again.
 */
#include "engine/platform/online_records.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {

std::optional<std::string> OnlineRecords::value(std::string_view name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void OnlineRecords::setValue(std::string_view name, std::string_view text) {
  const auto found = values_.find(name);
  // Setting the same text again leaves no note, so it alone causes no save.
  if (found != values_.end() && found->second == text) return;
  values_[std::string(name)] = std::string(text);
  // Only the name is noted; whether it was set or erased shows in whether value() still finds it
  // at save time.
  changes_.values.emplace(name);
}

void OnlineRecords::eraseValue(std::string_view name) {
  const auto found = values_.find(name);
  if (found == values_.end()) return;
  values_.erase(found);
  changes_.values.emplace(name);
}

// The returned reference points into the vector, so it holds only until the queue next changes.
const OnlineRecords::Report& OnlineRecords::enqueue(Report report) {
  report.seq = nextSeq_++;
  reports_.push_back(report);
  changes_.added.push_back(std::move(report));
  return reports_.back();
}

// The id is compared again after the erase, so it must not view the queued report's own string.
bool OnlineRecords::remove(std::string_view id) {
  const auto found =
      std::find_if(reports_.begin(), reports_.end(), [&](const Report& r) { return r.id == id; });
  if (found == reports_.end()) return false;
  reports_.erase(found);
  auto& added = changes_.added;
  const auto unsaved =
      std::find_if(added.begin(), added.end(), [&](const Report& r) { return r.id == id; });
  // A report still in the added list was never saved, so dropping it there suffices; an earlier
  // one needs its id noted for deletion.
  if (unsaved != added.end())
    added.erase(unsaved);
  else
    changes_.removed.emplace(id);
  return true;
}

bool OnlineRecords::hasChanges() const {
  return !changes_.values.empty() || !changes_.added.empty() || !changes_.removed.empty();
}

void OnlineRecords::restoreReport(Report report) {
  // Numbering continues past the highest restored: with the counter at 1, a report with seq 7
  // moves it to 8.
  nextSeq_ = std::max(nextSeq_, report.seq + 1);
  // Reports may be restored in any order; each is inserted by seq, after equals.
  const auto at = std::upper_bound(reports_.begin(), reports_.end(), report.seq,
                                   [](std::int64_t seq, const Report& r) { return seq < r.seq; });
  reports_.insert(at, std::move(report));
}

std::string OnlineRecords::toJson() const {
  nlohmann::json reports = nlohmann::json::array();
  for (const Report& r : reports_)
    reports.push_back({{"seq", r.seq},
                       {"id", r.id},
                       {"server", r.server},
                       {"key", r.publicKey},
                       {"path", r.path},
                       {"body", r.body},
                       {"at", r.queuedAt}});
  // A text that is not UTF-8 (a damaged record) is kept with replacement characters rather
  // than failing the store's commit.
  return nlohmann::json{{"values", values_}, {"reports", std::move(reports)}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool OnlineRecords::restoreJson(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value, which is not an object.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return false;
  try {
    // Everything is read into locals first, so a missing field or wrong type throws before the
    // records are touched.
    std::map<std::string, std::string, std::less<>> values;
    if (json.contains("values")) values = json.at("values").get<decltype(values)>();
    std::vector<Report> reports;
    if (json.contains("reports"))
      for (const auto& r : json.at("reports"))
        reports.push_back({r.at("seq").get<std::int64_t>(), r.at("id").get<std::string>(),
                           r.at("server").get<std::string>(), r.at("key").get<std::string>(),
                           r.at("path").get<std::string>(), r.at("body").get<std::string>(),
                           r.at("at").get<std::int64_t>()});
    for (auto& [name, kept] : values) restoreValue(name, std::move(kept));
    for (Report& r : reports) restoreReport(std::move(r));
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

}  // namespace engine
