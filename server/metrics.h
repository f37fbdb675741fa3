#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace server {

// The server's counters, read by GET /metrics in the Prometheus text format: requests by
// route and status, a latency histogram per route, database errors and rate-limited requests,
// and the runs this process verified (by outcome, and the time their replays took).
// Safe to use from every thread; a record is one short lock.
class Metrics {
 public:
  // The histogram's upper bounds, in seconds.
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1,    5};

  void recordRequest(std::string_view route, int status, double seconds);
  void countDatabaseError();
  void countRateLimited();
  // A run uploaded of a game version this server cannot replay, which waits.
  void countRunWaiting();
  // A run's verification ended: "verified", "mismatch" or "refused", after `seconds` of work.
  void recordRunVerified(std::string_view status, double seconds);
  // A verified run's daily result that did not rank: the player's day had a verified run
  // already (one counted daily run a day), or its day is after the server's tomorrow.
  void countDailyRefused();

  std::string prometheusText() const;

  // For tests: the requests counted for a route and status.
  std::uint64_t requests(std::string_view route, int status) const;
  // For tests: the runs this process's verifiers ended with this status.
  std::uint64_t runsDone(std::string_view status) const;
  // For tests: the daily results countDailyRefused counted.
  std::uint64_t dailyRefused() const;

 private:
  struct Latency {
    std::array<std::uint64_t, kBuckets.size()> buckets{};  // not cumulative; summed on output
    std::uint64_t count = 0;
    double sum = 0;
    void add(double seconds);
  };

  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::uint64_t, std::less<>> requests_;
  std::map<std::string, Latency, std::less<>> latency_;
  std::uint64_t databaseErrors_ = 0;
  std::uint64_t rateLimited_ = 0;
  std::uint64_t runsWaiting_ = 0;
  std::uint64_t dailyRefused_ = 0;
  std::map<std::string, std::uint64_t, std::less<>> runsDone_;  // by status
  Latency verifying_;
};

}  // namespace server
