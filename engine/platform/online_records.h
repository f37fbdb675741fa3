#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What the online game services keep on the device, beside the store's values and never among
// them (a full reset of the game leaves them alone): a few named texts (the device's key, the
// sessions it holds, the server named on the settings screen, the last copy of each screen)
// and the queue of reports waiting for their server.
//
// Everything is in memory and every change is noted; the platform's store writes the changes
// in its own end-of-frame commit (SqliteOnlineRecords, in the store's file; the web page's
// store, in its saved text), so a report lasts exactly when the frame that made it does.
class OnlineRecords {
 public:
  struct Report {
    std::int64_t seq = 0;       // the order reports were queued in; given by enqueue()
    std::string id;             // a UUID: the server counts a report once however often sent
    std::string server;         // the address it goes to, "http://127.0.0.1:8750"
    std::string publicKey;      // base64 of the device key it was made under
    std::string path;           // "/v1/leaderboards/ID/scores"
    std::string body;           // its JSON
    std::int64_t queuedAt = 0;  // seconds since 1970
    friend bool operator==(const Report&, const Report&) = default;
  };
  struct Changes {
    std::set<std::string, std::less<>> values;   // named texts set or erased
    std::vector<Report> added;                   // queued, in order
    std::set<std::string, std::less<>> removed;  // ids of earlier queued reports now gone
  };

  OnlineRecords() = default;
  virtual ~OnlineRecords() = default;
  OnlineRecords(const OnlineRecords&) = delete;
  OnlineRecords& operator=(const OnlineRecords&) = delete;

  std::optional<std::string> value(std::string_view name) const;
  void setValue(std::string_view name, std::string_view text);
  void eraseValue(std::string_view name);

  // Queues the report last, giving it the next sequence number; returns the queued copy.
  const Report& enqueue(Report report);
  // The queued reports, oldest first.
  const std::vector<Report>& queued() const { return reports_; }
  // Takes the report off the queue; false when it was not there.
  bool remove(std::string_view id);

  // For the store that keeps them: what changed since markSaved(), then markSaved() once that
  // is lasting. A report queued and removed between two saves appears in neither list.
  bool hasChanges() const;
  const Changes& changes() const { return changes_; }
  void markSaved() { changes_ = {}; }
  // Whether the records outlast this run.
  virtual bool savesToFile() const { return false; }

  // The whole as one JSON text, and back (for a store that saves everything at once). A text
  // that is not such a JSON object restores nothing and returns false.
  std::string toJson() const;
  bool restoreJson(std::string_view json);

 protected:
  // What a platform read back from its storage; not noted as changes.
  void restoreValue(std::string name, std::string text) {
    values_[std::move(name)] = std::move(text);
  }
  void restoreReport(Report report);

 private:
  std::map<std::string, std::string, std::less<>> values_;
  std::vector<Report> reports_;
  std::int64_t nextSeq_ = 1;
  Changes changes_;
};

}  // namespace engine
