// Uploaded runs through the API's handlers: queued, replayed by the verifier from the progress
// the server holds, and counted on the verified board at the replay's value, whatever the
// client claims. The verifier runs by hand (no threads) and the clock is the test's, so each
// step is seen in turn. Every case runs on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "game/settings.h"
#include "game/state/keys.h"
#include "server/api/validation.h"
#include "tests/server/device.h"
#include "tests/server/runs_fixture.h"

namespace server::testing {
namespace {

using nlohmann::json;

const std::string kBoard(game::settings::kLeaderboardId);
// A few hundred fixed frames from the program's start: the splash, then the menu, which
// writes a first session's values (so the end differs from the empty start).
constexpr int kToTheMenu = 400;

std::string emptyDigest() {
  return host::digestText(host::digestOf({}));
}

TEST_P(RunsTest, AnUploadedRunIsReplayedAndItsEndBecomesTheProgress) {
  const std::string ana = signIn("Ana");
  // A new player: no progress yet, the digest of empty values.
  EXPECT_EQ(progress(ana), (json{{"revision", 0},
                                 {"digest", emptyDigest()},
                                 {"values", json::object()},
                                 {"baseline", false}}));

  const Played first = playHonestly(idleSession(7, kToTheMenu), {});
  ASSERT_NE(first.end, engine::StoreValues{});
  const std::int64_t id = upload(ana, first.run, 1);
  EXPECT_EQ(runStatus(ana, id), (json{{"run", id},
                                      {"status", "queued"},
                                      {"reason", nullptr},
                                      {"score", nullptr},
                                      {"digest", nullptr}}));

  EXPECT_EQ(verifyAll(), 1);
  const std::string endDigest = host::digestText(host::digestOf(first.end));
  EXPECT_EQ(runStatus(ana, id), (json{{"run", id},
                                      {"status", "verified"},
                                      {"reason", nullptr},
                                      {"score", first.run.claim.score},
                                      {"digest", endDigest}}));
  EXPECT_EQ(progress(ana), (json{{"revision", 1},
                                 {"digest", endDigest},
                                 {"values", runs::valuesJson(first.end)},
                                 {"baseline", false}}));

  // The next session starts from there, and moves the progress on again.
  const Played second = playHonestly(idleSession(8, 60, first.end), first.end);
  const std::int64_t next = upload(ana, second.run, 2);
  EXPECT_EQ(verifyAll(), 1);
  EXPECT_EQ(runStatus(ana, next)["status"], "verified");
  EXPECT_EQ(progress(ana)["revision"], 2);
  EXPECT_EQ(progress(ana)["values"], runs::valuesJson(second.end));
  EXPECT_EQ(metrics_.runsDone("verified"), 2u);
  EXPECT_NE(metrics_.prometheusText().find("wordslice_runs_verified_total 2"), std::string::npos);
}

// A real session: the bot plays, the game cuts it into runs, each is uploaded in order and
// replayed from the one before's end, and the board ranks what the bot scored. A second
// player uploads the same input with the last run claiming more: the board counts what the
// input makes.
TEST_P(RunsTest, ABotsSessionRunByRunIsVerifiedAndRankedAtWhatItScored) {
  const BotSession session(7, 240);
  ASSERT_GE(session.runs.size(), 3u);
  const std::int32_t scored = host::claimOf(session.ends.back()).score;
  ASSERT_GT(scored, 0);

  const std::string ana = signIn("Ana"), bo = signIn("Bo");
  std::vector<std::int64_t> anas, bos;
  for (std::size_t i = 0; i < session.runs.size(); ++i) {
    anas.push_back(upload(ana, session.runs[i], static_cast<int>(i) + 1));
    host::RunLog copy = session.runs[i];
    if (i + 1 == session.runs.size()) copy.claim.score += 1000;
    bos.push_back(upload(bo, copy, static_cast<int>(i) + 1001));
  }
  EXPECT_EQ(verifyAll(), static_cast<int>(2 * session.runs.size()));
  for (std::size_t i = 0; i < session.runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1) + ", scene " + session.runs[i].start.scene);
    EXPECT_EQ(runStatus(ana, anas[i])["status"], "verified");
    EXPECT_EQ(runStatus(ana, anas[i])["digest"], host::digestText(host::digestOf(session.ends[i])));
    EXPECT_EQ(runStatus(bo, bos[i])["status"], i + 1 == bos.size() ? "mismatch" : "verified");
  }
  EXPECT_EQ(progress(ana)["values"], runs::valuesJson(session.ends.back()));
  EXPECT_EQ(progress(ana)["revision"], session.runs.size());
  EXPECT_EQ(progress(bo)["values"], progress(ana)["values"]);

  const json board = top();
  ASSERT_EQ(board["total"], 2) << board;
  for (const json& row : board["rows"]) EXPECT_EQ(row["score"], scored) << row;
}

// A baseline (the values a player brought to the server) is the start of the first run, and
// the board counts the replayed best beyond the baseline's: nothing the server did not see.
TEST_P(RunsTest, ABaselineStartsTheProgressAndTheBoardCountsOnlyWhatWasPlayedSince) {
  const std::string ana = signIn("Ana");
  const engine::StoreValues brought{{std::string(game::keys::kBestScore), 300},
                                    {std::string(game::keys::kCoins), 40},
                                    {"firsttime", 1}};
  const std::string body =
      json{{"report", reportId(1)}, {"values", runs::valuesJson(brought)}}.dump();
  const Answer set = call("PUT", "/v1/me/progress", body, ana);
  ASSERT_EQ(set.status, 200) << set.body;
  const json expected = {{"revision", 1},
                         {"digest", host::digestText(host::digestOf(brought))},
                         {"values", runs::valuesJson(brought)},
                         {"baseline", true}};
  EXPECT_EQ(set.body, expected);
  EXPECT_EQ(progress(ana), expected);
  // The same report again answers alike; any other is refused, as is a change of values.
  EXPECT_EQ(call("PUT", "/v1/me/progress", body, ana).body, expected);
  const Answer again =
      call("PUT", "/v1/me/progress",
           json{{"report", reportId(2)}, {"values", {{"BestScore", 100000}}}}.dump(), ana);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["error"], "progress_exists");
  EXPECT_EQ(call("PUT", "/v1/me/progress",
                 json{{"report", reportId(1)}, {"values", {{"BestScore", 100000}}}}.dump(), ana)
                .status,
            409);  // the baseline's report id with other values: a conflict

  // Values that are not the store's are refused before anything is kept.
  const std::string bo = signIn("Bo");
  for (const json& values : {json::array(), json{{"BestScore", 1.5}}, json{{"a", {1}}},
                             json{{"BestScore", 2147483648LL}}, json{{"x", nullptr}}}) {
    const Answer bad = call("PUT", "/v1/me/progress",
                            json{{"report", reportId(9)}, {"values", values}}.dump(), bo);
    EXPECT_EQ(bad.status, 400) << values;
    EXPECT_EQ(bad.body["error"], "bad_field") << values;
  }
  EXPECT_EQ(progress(bo)["revision"], 0);

  const Played session = playHonestly(idleSession(3, 60, brought), brought);
  const std::int64_t id = upload(ana, session.run, 3);
  EXPECT_EQ(verifyAll(), 1);
  EXPECT_EQ(runStatus(ana, id)["status"], "verified");
  EXPECT_EQ(progress(ana)["revision"], 2);
  EXPECT_EQ(progress(ana)["baseline"], true);
  // 300 brought, 300 at the end: the board counts 0 for Ana, not 300.
  const json board = top();
  ASSERT_EQ(board["rows"].size(), 1u) << board;
  EXPECT_EQ(board["rows"][0]["player"], playerOf(ana));
  EXPECT_EQ(board["rows"][0]["score"], 0);
  // Once runs moved the progress, a baseline is refused for good.
  EXPECT_EQ(call("PUT", "/v1/me/progress",
                 json{{"report", reportId(4)}, {"values", json::object()}}.dump(), ana)
                .status,
            409);
}

// What a client claims counts for nothing on a verified board: a score report is answered and
// kept as a claim without ranking, and a run that claims more than its input makes is a
// mismatch whose replayed end counts.
TEST_P(RunsTest, AClaimAboveWhatTheInputMakesIsAMismatchRankedAtTheReplaysValue) {
  const std::string ana = signIn("Ana");
  const engine::StoreValues brought{{std::string(game::keys::kBestScore), 120}};
  ASSERT_EQ(call("PUT", "/v1/me/progress",
                 json{{"report", reportId(1)}, {"values", runs::valuesJson(brought)}}.dump(), ana)
                .status,
            200);
  const Answer claimed = call("POST", "/v1/leaderboards/" + kBoard + "/scores",
                              json{{"score", 99999}, {"report", reportId(2)}}.dump(), ana);
  EXPECT_EQ(claimed.status, 200);
  EXPECT_EQ(claimed.body, (json{{"best", 0}, {"rank", 0}, {"kept", false}}));
  EXPECT_EQ(top()["total"], 0);

  Played session = playHonestly(idleSession(5, 60, brought), brought);
  const host::RunClaim honest = session.run.claim;
  session.run.claim.score = 99999;  // and the rest as the replay has it
  const std::int64_t id = upload(ana, session.run, 3);
  EXPECT_EQ(verifyAll(), 1);
  const json status = runStatus(ana, id);
  EXPECT_EQ(status["status"], "mismatch");
  EXPECT_EQ(status["score"], honest.score);
  EXPECT_EQ(status["digest"], host::digestText(honest.valuesDigest));
  // The server's replay is the progress, whatever was claimed.
  EXPECT_EQ(progress(ana)["values"], runs::valuesJson(session.end));
  const json board = top();
  ASSERT_EQ(board["rows"].size(), 1u);
  EXPECT_EQ(board["rows"][0]["score"], honest.score - 120);
  EXPECT_EQ(metrics_.runsDone("mismatch"), 1u);
  EXPECT_NE(metrics_.prometheusText().find("wordslice_runs_mismatched_total 1"), std::string::npos);
  // The claim's own report, sent again, answers what it did: it never ranked.
  EXPECT_EQ(call("POST", "/v1/leaderboards/" + kBoard + "/scores",
                 json{{"score", 99999}, {"report", reportId(2)}}.dump(), ana)
                .body,
            claimed.body);
}

TEST_P(RunsTest, TheSameRunTwiceCountsOnce) {
  const std::string ana = signIn("Ana");
  const Played first = playHonestly(idleSession(7, kToTheMenu), {});
  const std::string body = runBody(reportId(1), first.run);
  const Answer a = call("POST", "/v1/runs", body, ana);
  ASSERT_EQ(a.status, 202);
  // The same report again (a retry after a lost answer): the same run, nothing queued.
  EXPECT_EQ(call("POST", "/v1/runs", body, ana).body, a.body);
  EXPECT_EQ(verifyAll(), 1);
  EXPECT_EQ(call("POST", "/v1/runs", body, ana).body, a.body);
  EXPECT_EQ(verifyAll(), 0);
  // The same report id for another run is a conflict.
  const Answer other = call("POST", "/v1/runs", runBody(reportId(1), idleSession(8, 10)), ana);
  EXPECT_EQ(other.status, 409);
  EXPECT_EQ(other.body["error"], "report_conflict");

  // The same bytes under a new report id: a run of its own, which began from values the
  // player no longer has (the first moved the progress on).
  const std::int64_t replayed = upload(ana, first.run, 2);
  EXPECT_NE(replayed, a.body["run"]);
  EXPECT_EQ(verifyAll(), 1);
  EXPECT_EQ(runStatus(ana, replayed), (json{{"run", replayed},
                                            {"status", "refused"},
                                            {"reason", "start_unknown"},
                                            {"score", nullptr},
                                            {"digest", nullptr}}));
  EXPECT_EQ(progress(ana)["revision"], 1);
  EXPECT_EQ(metrics_.runsDone("refused"), 1u);
}

// A run is judged from its own player's progress only, and seen by its player only.
TEST_P(RunsTest, AnotherPlayersRunIsRefusedAndHidden) {
  const std::string ana = signIn("Ana"), bo = signIn("Bo");
  const Played first = playHonestly(idleSession(7, kToTheMenu), {});
  const std::int64_t mine = upload(ana, first.run, 1);
  EXPECT_EQ(verifyAll(), 1);
  const Played second = playHonestly(idleSession(8, 60, first.end), first.end);

  // Bo uploads Ana's next session: it starts from Ana's progress, which Bo never had.
  const std::int64_t copied = upload(bo, second.run, 2);
  EXPECT_EQ(verifyAll(), 1);
  EXPECT_EQ(runStatus(bo, copied)["status"], "refused");
  EXPECT_EQ(runStatus(bo, copied)["reason"], "start_unknown");
  EXPECT_EQ(progress(bo)["revision"], 0);

  // Neither sees the other's runs; an id that is no run at all looks the same.
  for (const auto& [token, id] : {std::pair{bo, mine}, std::pair{ana, copied}}) {
    const Answer hidden = call("GET", "/v1/runs/" + std::to_string(id), "", token);
    EXPECT_EQ(hidden.status, 404);
    EXPECT_EQ(hidden.body["error"], "not_found");
  }
  for (const char* id : {"12345", "0", "-1", "abc", "99999999999999999999"})
    EXPECT_EQ(call("GET", std::string("/v1/runs/") + id, "", ana).status, 404) << id;
  EXPECT_EQ(call("GET", "/v1/runs/" + std::to_string(mine)).status, 401);
  EXPECT_EQ(call("POST", "/v1/runs", runBody(reportId(5), first.run)).status, 401);
  EXPECT_EQ(call("GET", "/v1/me/progress").status, 401);
}

TEST_P(RunsTest, ARunFromAStateTheServerNeverHadIsRefused) {
  const std::string ana = signIn("Ana");
  // Values the player's game says it had, that the server never held for anybody.
  const engine::StoreValues invented{{std::string(game::keys::kBestScore), 50000},
                                     {std::string(game::keys::kCoins), 9999}};
  const Played session = playHonestly(idleSession(5, 60, invented), invented);
  const std::int64_t id = upload(ana, session.run, 1);
  EXPECT_EQ(verifyAll(), 1);
  EXPECT_EQ(runStatus(ana, id)["reason"], "start_unknown");
  EXPECT_EQ(progress(ana)["revision"], 0);
  EXPECT_EQ(top()["total"], 0);
}

// Recordings made by hand to break the server: each is refused with the right code (or, when
// it is a run the game can be fed, replayed like any other), and the server goes on serving.
TEST_P(RunsTest, DoctoredRecordingsAreRefusedAndTheServerKeepsServing) {
  const std::string ana = signIn("Ana");
  const host::RunLog good = idleSession(7, 60);
  const std::string bytes = good.encode();
  const auto withEvents = [&](host::RunEvent::Kind kind, std::size_t count, engine::Vec2 at) {
    host::RunLog run = good;
    host::RunEvent e;
    e.kind = kind;
    e.position = at;
    e.key = engine::Input::Key::Enter;
    run.events.insert(run.events.end(), count, e);
    return run.encode();
  };
  host::RunLog overAnHour = good;
  overAnHour.events[0].count = 3600 * 60 + 60;  // fixed frames of 1/60 s

  const struct {
    const char* what;
    std::string body;
    int status;
    const char* error;
  } cases[] = {
      {"more events than a run may hold",
       runBodyOfBytes(reportId(1),
                      withEvents(host::RunEvent::Kind::Key, host::RunLog::kMaxEvents, {})),
       413, "run_too_large"},
      {"frames past an hour of play", runBody(reportId(2), overAnHour), 413, "run_too_large"},
      {"a pointer far off any screen",
       runBodyOfBytes(reportId(3), withEvents(host::RunEvent::Kind::Down, 1, {5e6F, 10})), 400,
       "bad_run"},
      {"a truncated run", runBodyOfBytes(reportId(4), bytes.substr(0, bytes.size() / 2)), 400,
       "bad_run"},
      {"bytes after the run's end", runBodyOfBytes(reportId(5), bytes + "\x01"), 400, "bad_run"},
      {"garbage",
       runBodyOfBytes(reportId(6),
                      "\x7f"
                      "ELF not a run at all"),
       400, "bad_run"},
      {"a run that is not base64",
       json{{"report", reportId(7)}, {"run", "WSRUN!!not base64"}}.dump(), 400, "bad_run"},
      {"no run", json{{"report", reportId(8)}}.dump(), 400, "bad_field"},
      {"no report", json{{"run", server::encodeBase64(bytes)}}.dump(), 400, "bad_field"},
      {"not JSON", "{\"report\": ", 400, "bad_json"},
  };
  for (const auto& c : cases) {
    const Answer a = call("POST", "/v1/runs", c.body, ana);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body;
    EXPECT_EQ(a.body["error"], c.error) << c.what;
    if (std::string(c.error) == "bad_run") {
      EXPECT_NE(a.body["message"].get<std::string>().find("run"), std::string::npos) << c.what;
    }
    EXPECT_EQ(call("GET", "/healthz").status, 200) << c.what;
  }
  EXPECT_EQ(verifyAll(), 0);  // none of them was queued

  // Off the screen, yet within what a screen sends: a run the game is fed like any other.
  const engine::StoreValues none;
  host::RunLog offScreen = good;
  for (engine::Vec2 at : {engine::Vec2{-5000, 99999}, engine::Vec2{99999, -99999}}) {
    for (auto kind :
         {host::RunEvent::Kind::Down, host::RunEvent::Kind::Move, host::RunEvent::Kind::Up}) {
      host::RunEvent e;
      e.kind = kind;
      e.position = at;
      offScreen.events.push_back(e);
    }
    offScreen.events.push_back(good.events[0]);
  }
  const Played played = playHonestly(offScreen, none);
  const std::int64_t id = upload(ana, played.run, 9);
  EXPECT_EQ(verifyAll(), 1);
  EXPECT_EQ(runStatus(ana, id)["status"], "verified");
  EXPECT_EQ(progress(ana)["values"], runs::valuesJson(played.end));
}

// A run of a game version this server does not have waits, unranked, for one that has it.
TEST_P(RunsTest, ARunOfAnotherGameVersionWaits) {
  const std::string ana = signIn("Ana");
  host::RunLog later = playHonestly(idleSession(7, kToTheMenu), {}).run;
  later.gameVersion = "wordslice-99";
  const Answer a = call("POST", "/v1/runs", runBody(reportId(1), later), ana);
  ASSERT_EQ(a.status, 202);
  EXPECT_EQ(a.body["status"], "waiting_version");
  EXPECT_EQ(verifyAll(), 0);
  EXPECT_EQ(runStatus(ana, a.body["run"])["status"], "waiting_version");
  EXPECT_NE(metrics_.prometheusText().find("wordslice_runs_waiting_total 1"), std::string::npos);
  // And the player's runs after it wait behind it, in order.
  const std::int64_t next = upload(ana, playHonestly(idleSession(8, 60), {}).run, 2);
  EXPECT_EQ(verifyAll(), 0);
  EXPECT_EQ(runStatus(ana, next)["status"], "queued");
  // A server that has that version takes it (the database's queue, as such a server asks it).
  const auto claimed = database_->claimRun("wordslice-99", now_, now_ + 1000);
  ASSERT_TRUE(claimed.has_value());
  EXPECT_EQ(claimed->id, a.body["run"]);
}

INSTANTIATE_TEST_SUITE_P(, RunsTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& backend) {
                           return backend.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace server::testing
