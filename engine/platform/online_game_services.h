#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/platform/device_signer.h"
#include "engine/platform/game_services.h"
#include "engine/platform/http_client.h"
#include "engine/platform/local_game_services.h"
#include "engine/platform/online_records.h"
#include "engine/platform/recovery_code.h"
#include "engine/platform/service_records.h"
#include "engine/platform/services_account.h"
#include "engine/platform/services_screen.h"

namespace engine {

// The game services every platform runs: the local profile on this device (LocalGameServices)
// while no server is named, and wordslice-server's shared boards once one is. The server comes
// from the command line for one run, else from the settings screen (kept in OnlineRecords), else
// the platform's default (the web page's own origin; none on the desktop).
//
// Online, the device is known by an Ed25519 key made on its first sign-in and kept in
// OnlineRecords. Sign-in asks the server for a challenge, signs it and opens a session; with
// the server out of reach it still succeeds when this device has signed in there before (the
// session is kept), as a phone that kept its sign-in. Score reports and achievement progress
// are queued in OnlineRecords (lasting with the frame that made them) and a sender delivers
// them in order, with backoff, taking each off the queue only once the server has answered it;
// the server counts a report once however often it arrives. The leaderboard and achievements
// screens show the server's rows, "Loading..." until they come, and the last copy fetched
// ("Offline - last updated HH:MM") or the local rows when the server cannot be reached.
//
// The player's progress is the server's to keep: each finished run the host hands over goes
// into the same queue, the server plays it again, and its outcome is asked for once it has
// landed. When the server did not take it, or at sign-in the server holds progress this device
// has not seen (another device played, a recovery code brought another player here), the
// server's values replace this device's through the host (ProgressAccess), with a sentence for
// the player; a player new to the server gets this device's values as a first progress.
//
// Nothing blocks a frame: requests run in the HttpClient, and every completion reaches the
// caller through the main-thread queue, never inside the call.
class OnlineGameServices final : public GameServices, public ServicesAccount {
 public:
  struct Options {
    LocalGameServices::Options local;  // the local profile: its player, boards and screens
    // The server for this run (the command line's --services): wins over the settings screen's,
    // which cannot change it then. Empty: the one the settings screen keeps.
    std::string server;
    // The server when neither names one (the web page's origin); empty: the local profile.
    std::string defaultServer;
    // The player's name was given for this run (--player): it wins over the settings screen's.
    bool playerFromCommandLine = false;
    // The sender's backoff after a failed delivery: the first wait, doubling up to the last.
    double firstRetrySeconds = 1;
    double lastRetrySeconds = 30;
    // How often the outcome of the last run sent is asked for, and at most how many times.
    double runPollSeconds = 2;
    int runPolls = 30;
  };
  using Screen = LocalGameServices::Screen;

  // Everything given outlives this client.
  OnlineGameServices(MainQueue& queue, Log& log, ServiceRecords& localRecords,
                     OnlineRecords& onlineRecords, HttpClient& http, DeviceSigner& signer,
                     Options options);

  void activate() override;
  void signIn(Done done) override;
  bool isSignedIn() const override;
  void signOut() override;
  void reportScore(std::int64_t score, std::string_view leaderboard, Done done) override;
  void reportProgress(std::string_view achievement, double progress, Done done) override;
  void showLeaderboard(std::string_view leaderboard) override;
  void showAchievements() override;
  // A finished run goes into the queue as a report does (nothing without a server); once it
  // has been delivered its outcome is asked for, and when the server did not take it the
  // server's progress replaces this device's through the access the host gave.
  void reportRun(RunUpload upload) override;
  void setProgressAccess(ProgressAccess access) override { progress_ = std::move(access); }
  // POST /v1/daily/{date}/scores, queued; GET /v1/daily/{date}/top and, signed in, around-me.
  void reportDaily(std::string_view date, std::int32_t score, std::int32_t words,
                   std::string_view longest) override;
  void fetchDaily(std::string_view date, std::function<void(DailyBoard)> answer) override;
  // Takes the server's answers in and sends the next queued report when one is due.
  void tick(double realDelta) override;
  ServicesAccount* account() override { return this; }

  bool screenShowing() const override;
  bool pressOverlay(Vec2 screenPoint, Vec2 screenSize) override;
  void back() override;
  void appendOverlay(DrawList& list) const override;

  // What scripts and tests look at, as on LocalGameServices.
  Screen screen() const;
  std::vector<std::string> screenLines() const;
  void closeScreen();
  const std::string& player() const { return local_.player(); }
  const ServiceRecords& records() const { return local_.records(); }
  bool activated() const { return local_.activated(); }
  // Whether the services talk to a server (else they are the local profile).
  bool online() const { return !server().empty(); }
  // Reports queued and not yet answered by their server.
  std::size_t reportsWaiting() const { return online_.queued().size(); }
  // Whether anything is under way: a sign-in, a screen loading, a report waiting, a run's
  // outcome or the server's progress asked for. Never for the local profile.
  bool busy() const {
    return online() && (signingIn_ || loading_ || sending_ || asking_ > 0 || reportsWaiting() > 0 ||
                        runOutstanding());
  }
  // The last run of this device whose outcome the server told (its number there and the
  // status, "verified", "mismatch", "refused" or "waiting_version"); none yet in this run.
  struct RunOutcome {
    std::int64_t run = 0;
    std::string status;
    std::string reason;
  };
  const std::optional<RunOutcome>& lastRunOutcome() const { return lastOutcome_; }
  // Whether a run of this device was delivered and its outcome not yet known.
  bool runOutstanding() const;

  // ServicesAccount.
  std::string server() const override;
  Outcome setServer(std::string_view address) override;
  std::string playerName() const override { return local_.player(); }
  Outcome setPlayerName(std::string_view name) override;
  std::string status() const override;
  std::string recoveryCode() override;
  Outcome useRecoveryCode(std::string_view code) override;
  std::string recoveryWarning() const override;

  // The address as the services use it ("http://host:port", no path, no trailing "/"), or
  // nothing when it is not an http or https address with a host.
  static std::optional<std::string> normalisedServer(std::string_view address);

 private:
  struct Session {
    std::string token;
    std::int64_t player = 0;
    std::string name;
    std::int64_t expiresAt = 0;  // seconds since 1970
  };
  // The key (base64; empty when none could be made), the session when one opened, and the
  // last status (0: no answer; -1: an answer that was not one).
  using Opened =
      std::function<void(const std::string& key, std::optional<Session> session, int status)>;

  std::int64_t now() const;
  void complete(Done done, bool success);
  DeviceSeed seed();
  std::optional<std::string> publicKey() const;
  std::optional<Session> session(const std::string& server, const std::string& key) const;
  void keepSession(const std::string& server, const std::string& key, const Session& session);
  void dropSession(const std::string& server, const std::string& key);
  // Signs in with the seed's key on the server: a challenge, signed, for a session. `name`
  // names (or renames) the player; none keeps the server's.
  void openSession(const std::string& server, const DeviceSeed& seed,
                   std::optional<std::string> name, Opened done);
  void finishSignIn(bool ok);
  // Queues the report and returns its id; none when the device has no key yet.
  std::optional<std::string> queueReport(std::string path, nlohmann::json body);
  void sendNext();
  void retryLater(const std::string& stream, int retryAfter);
  void delivered(const OnlineRecords::Report& report, const HttpResponse& response);
  // The player's progress: the run whose outcome is awaited, the server's progress compared
  // with this device's at sign-in and after a run's outcome, and taken in when they differ.
  std::string progressName(std::string_view what) const;
  bool runsQueuedHere() const;
  void askRunOutcome();
  void runAnswered(const nlohmann::json& outstanding, const HttpResponse& response);
  void askProgress(std::function<void(const nlohmann::json& progress)> then);
  void progressAtSignIn(const nlohmann::json& progress);
  void progressAfterRun(const nlohmann::json& outstanding, const std::string& status,
                        const nlohmann::json& progress);
  // The server has no progress of this player yet: this device's values are the first.
  void sendFirstProgress();
  void agreed(const nlohmann::json& progress);
  void adopt(const nlohmann::json& progress, std::string notice);
  std::string cacheName() const;
  // A screen opened: the copy kept shown while the server's is fetched, once no report of
  // this device is on its way there.
  void openScreen();
  bool reportsDueHere() const;
  void fetchWhenDue();
  void fetchScreen();
  void fetched(std::uint64_t generation, const std::string& name, nlohmann::json page);
  ServicesScreen shownScreen() const;

  MainQueue& queue_;
  Log& log_;
  ServiceRecords& localRecords_;
  OnlineRecords& online_;
  HttpClient& http_;
  DeviceSigner& signer_;
  Options options_;
  LocalGameServices local_;

  bool signedIn_ = false;
  bool offline_ = false;    // signed in on a kept session, the server out of reach
  bool signingIn_ = false;  // a sign-in is under way; those waiting for it are below
  std::vector<Done> waiting_;
  double clock_ = 0;      // seconds of real time since this client began, for the backoff
  bool sending_ = false;  // a report (or the session it needs) is on its way
  // Per server and key: failed tries in a row, and the clock_ before which none is made.
  std::map<std::string, std::pair<int, double>> backoff_;
  double quietUntil_ = 0;  // no report can go before this clock_

  Screen screen_ = Screen::None;
  std::string shownBoard_;
  std::uint64_t screenGeneration_ = 0;  // answers for a screen closed since are dropped
  bool loading_ = false;
  bool fetchWanted_ = false;  // the shown screen waits for reports to go first
  nlohmann::json shown_;      // the shown screen's rows as fetched, or the copy kept
  bool shownFresh_ = false;   // fetched since the screen opened

  ProgressAccess progress_;
  bool baselineAsked_ = false;  // the host will hand over the first progress
  int asking_ = 0;              // runs' outcomes and the server's progress on their way
  int polls_ = 0;               // times the outstanding run's outcome was asked for
  double pollAt_ = 0;           // the clock_ before which it is not asked again
  std::optional<RunOutcome> lastOutcome_;
};

}  // namespace engine
