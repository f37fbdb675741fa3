#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api/message.h"
#include "server/api/rate_limiter.h"
#include "server/config.h"
#include "server/db/database.h"
#include "server/metrics.h"

namespace server {

namespace site {
class SiteFiles;
}

// The /v1 API (docs/server-api.md, server/openapi.yaml): routes each request to a plain
// handler that validates what it was sent, asks the database and answers. Never throws and
// never blocks on anything but the database (and the disk, for the page's files when it serves
// them); every error is {"error", "message"} with a stable code, and nothing internal (a
// database's message, a path) reaches the body: it goes to the log under the request's id,
// which the answer carries in Request-Id.
class Api {
 public:
  // Milliseconds since 1970, UTC.
  using Clock = std::function<std::int64_t()>;
  static std::int64_t systemClock();

  Api(db::Database& database, const ServerConfig& config, Metrics& metrics,
      Clock clock = systemClock);

  Response handle(const Request& request);

  // The body a route takes when it is larger than the HTTP layer's default (16 KB): an
  // uploaded run, a progress's values. Nothing for every other route.
  static std::optional<std::size_t> bodyLimit(std::string_view method, std::string_view path);
  static constexpr std::size_t kLargeBodyBytes = 16 * 1024 * 1024;

  // Called after each run queued for this server's game version (the verifiers' wake-up). Set
  // before the first request.
  void onRunQueued(std::function<void()> queued) { runQueued_ = std::move(queued); }

  // Hands every path outside the API's own (/v1 and below, /healthz, /metrics) to the web
  // page's files, which count against the address's rate like the API's requests; without it
  // those paths answer 404. Set before the first request; `site` outlives this Api.
  void serveSite(const site::SiteFiles* site) { site_ = site; }

  // Whether a path is the API's (/v1 and below, /healthz, /metrics), whatever the route table
  // makes of it: the page never shadows an address of the API, known or not.
  static bool isApiPath(std::string_view path);

 private:
  struct Route;
  struct Call;

  Response healthz(const Call&);
  Response metrics(const Call&);
  Response challenge(const Call&);
  Response session(const Call&);
  Response me(const Call&);
  Response rename(const Call&);
  Response myAchievements(const Call&);
  Response submitScore(const Call&);
  Response top(const Call&);
  Response aroundMe(const Call&);
  Response progress(const Call&);
  Response uploadRun(const Call&);
  Response runStatus(const Call&);
  Response myProgress(const Call&);
  Response setProgress(const Call&);
  Response submitDaily(const Call&);
  Response dailyTop(const Call&);
  Response dailyAroundMe(const Call&);
  static const std::vector<Route>& routes();

  // The day a daily route's {date} names, "YYYY-MM-DD" ("today" is the server's, in UTC); 400
  // for a text that is no date or a day after tomorrow.
  std::string dailyDate(const Call& call) const;
  // Whether this server replays runs, so that only replays rank on the daily boards.
  bool verifiesRuns() const;

  // The player the bearer token belongs to; throws 401 when there is none or it expired, 429
  // when the player is over their rate.
  std::int64_t signedInPlayer(const Call& call);
  void addCors(const Request& request, Response& response) const;

  db::Database& db_;
  const ServerConfig& config_;
  Metrics& metrics_;
  Clock clock_;
  RateLimiter perAddress_;
  RateLimiter perPlayer_;
  const site::SiteFiles* site_ = nullptr;
  std::function<void()> runQueued_;
  std::atomic<std::uint64_t> nextRequestId_{1};
};

// A time as the API writes it: RFC 3339 in UTC with milliseconds, "2026-12-25T21:31:18.123Z".
std::string formatTime(std::int64_t ms);

}  // namespace server
