// The daily boards through the API's handlers: one board a UTC day, a player's counted run of
// the day reported once, ranked when the server does not replay runs and kept as a claim when
// it does. The clock is the test's, so midnight comes when the test says. Every case runs on
// SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <vector>

#include "tests/server/daily_fixture.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Players, their points and when they reported them: two with the same points, the earlier
// ranked first.
struct Report {
  const char* name;
  std::int64_t score;
  std::int64_t words;
  const char* longest;
  std::int64_t afterMs;  // after the test's start
};
const std::vector<Report> kReports = {
    {"Ana", 320, 9, "slices", 1000},  {"Bo", 480, 14, "stapedes", 2000},
    {"Cy", 320, 11, "letter", 500},   {"Di", 90, 2, "cab", 3000},
    {"Ed", 480, 12, "wordier", 4000},
};

TEST_P(DailyTest, ClaimsRankOnAServerThatDoesNotReplayRunsTiesByTimeThenPlayer) {
  config_.verifyThreads = 0;
  const std::int64_t start = now_;
  std::vector<std::string> tokens;
  std::vector<std::int64_t> players;
  for (std::size_t i = 0; i < kReports.size(); ++i) {
    tokens.push_back(signIn(kReports[i].name));
    players.push_back(playerOf(tokens.back()));
  }
  // Reported in the order of their times.
  std::vector<std::size_t> order = {2, 0, 1, 3, 4};
  for (const std::size_t i : order) {
    now_ = start + kReports[i].afterMs;
    const Answer a = post(tokens[i], date(), static_cast<int>(i) + 1, kReports[i].score,
                          kReports[i].words, kReports[i].longest);
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.body["kept"], true);
    EXPECT_EQ(a.body["score"], kReports[i].score);
    EXPECT_EQ(a.body["date"], date());
  }
  // Rank order: higher points first, equal points by the earlier report.
  std::vector<std::size_t> ranked(kReports.size());
  for (std::size_t i = 0; i < ranked.size(); ++i) ranked[i] = i;
  std::sort(ranked.begin(), ranked.end(), [](std::size_t a, std::size_t b) {
    return std::pair(-kReports[a].score, kReports[a].afterMs) <
           std::pair(-kReports[b].score, kReports[b].afterMs);
  });
  const json top = board(date());
  EXPECT_EQ(top["date"], date());
  EXPECT_EQ(top["total"], kReports.size());
  ASSERT_EQ(top["rows"].size(), kReports.size()) << top;
  for (std::size_t r = 0; r < ranked.size(); ++r) {
    const Report& expected = kReports[ranked[r]];
    const json& row = top["rows"][r];
    EXPECT_EQ(row, (json{{"rank", r + 1},
                         {"player", players[ranked[r]]},
                         {"name", expected.name},
                         {"score", expected.score},
                         {"words", expected.words},
                         {"longest", expected.longest},
                         {"verified", false},
                         {"at", formatTime(start + expected.afterMs)}}));
  }
  EXPECT_EQ(board(date(), 2)["rows"].size(), 2u);
  EXPECT_EQ(board(date(), 2)["total"], kReports.size());

  // Around the third: one above, itself, one below, and itself as "me".
  const std::size_t third = ranked[2];
  const json around = aroundMe(tokens[third], date(), 1);
  EXPECT_EQ(around["me"], top["rows"][2]);
  EXPECT_EQ(around["rows"], (json{top["rows"][1], top["rows"][2], top["rows"][3]}));
  EXPECT_EQ(aroundMe(tokens[ranked[0]], date(), 25)["rows"], top["rows"]);
  // A player who did not play the day: no row of their own, nothing around.
  const json absent = aroundMe(signIn("Fay"), date());
  EXPECT_EQ(absent["me"], nullptr);
  EXPECT_EQ(absent["rows"], json::array());
  EXPECT_EQ(absent["total"], kReports.size());
}

TEST_P(DailyTest, AReportSentAgainCountsOnceAndASecondRunOfTheDayIsRefused) {
  config_.verifyThreads = 0;
  const std::string ana = signIn("Ana"), bo = signIn("Bo");
  ASSERT_EQ(post(bo, date(), 50, 600).status, 200);
  const Answer first = post(ana, date(), 1, 480, 14, "stapedes");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body, (json{{"date", date()}, {"score", 480}, {"rank", 2}, {"kept", true}}));

  // Sent again, even after the board moved: the same answer, one row.
  ASSERT_EQ(post(signIn("Cy"), date(), 60, 700).status, 200);
  const Answer again = post(ana, date(), 1, 480, 14, "stapedes");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(board(date())["total"], 3);

  // Another report of the same day, better or not, is a second run: refused, the first stays.
  for (const std::int64_t score : {481, 480, 10}) {
    const Answer second = post(ana, date(), 2 + static_cast<int>(score), score);
    EXPECT_EQ(second.status, 409) << score;
    EXPECT_EQ(second.body["error"], "already_played") << second.body;
  }
  // The first report's id with other points is another report.
  EXPECT_EQ(post(ana, date(), 1, 999).body["error"], "report_conflict");
  const json top = board(date());
  EXPECT_EQ(top["total"], 3);
  EXPECT_EQ(top["rows"][2]["name"], "Ana");
  EXPECT_EQ(top["rows"][2]["score"], 480);
  // Another day is another board.
  EXPECT_EQ(post(ana, date(-1), 3, 100).status, 200);
  EXPECT_EQ(board(date(-1))["rows"][0]["score"], 100);
}

TEST_P(DailyTest, OnAServerThatReplaysRunsAClaimIsKeptButNotRanked) {
  struct Case {
    const char* what;
    std::optional<int> verifyThreads;
    bool ranked;
  };
  const Case cases[] = {
      {"no verifier threads", 0, true},
      {"verifier threads", 4, false},
      {"a thread per hardware thread (the default)", std::nullopt, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    config_.verifyThreads = c.verifyThreads;
    const std::string day = date(-static_cast<std::int64_t>(i));
    const std::string ana = signIn("Ana");
    const int report = 100 + static_cast<int>(i);
    const Answer a = post(ana, day, report, 300);
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.body, (json{{"date", day},
                            {"score", c.ranked ? 300 : 0},
                            {"rank", c.ranked ? 1 : 0},
                            {"kept", c.ranked}}));
    EXPECT_EQ(board(day)["total"], c.ranked ? 1 : 0);
    EXPECT_EQ(aroundMe(ana, day)["me"].is_null(), !c.ranked);
    // Kept either way: the same report answers alike, another is the day's second run.
    EXPECT_EQ(post(ana, day, report, 300).body, a.body);
    EXPECT_EQ(post(ana, day, report + 50, 300).body["error"], "already_played");
  }
}

TEST_P(DailyTest, RefusesWhatIsNoDayNoScoreOrNoSession) {
  config_.verifyThreads = 0;
  const std::string ana = signIn("Ana");
  const std::string good = scoreBody(1, 100, 3, "slice");
  const std::string scores = "/v1/daily/" + date() + "/scores";
  struct Case {
    const char* what;
    std::string method, target, body;
    bool signedIn;
    int status;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"not a date", "POST", "/v1/daily/yesterday/scores", good, true, 400, "bad_date"},
      {"a day that is not in the calendar", "POST", "/v1/daily/2026-02-30/scores", good, true, 400,
       "bad_date"},
      {"a month of one digit", "POST", "/v1/daily/2026-1-05/scores", good, true, 400, "bad_date"},
      {"a date with a time", "GET", "/v1/daily/" + date() + "T00:00/top", "", false, 400,
       "bad_date"},
      {"the day after tomorrow", "POST", "/v1/daily/" + date(2) + "/scores", good, true, 400,
       "bad_date"},
      {"the day after tomorrow's board", "GET", "/v1/daily/" + date(2) + "/top", "", false, 400,
       "bad_date"},
      {"around me, far ahead", "GET", "/v1/daily/" + date(40) + "/around-me", "", true, 400,
       "bad_date"},
      {"not JSON", "POST", scores, "{\"score\": 1,", true, 400, "bad_json"},
      {"no score", "POST", scores,
       json{{"report", reportId(1)}, {"words", 1}, {"longest", "a"}}.dump(), true, 400,
       "bad_field"},
      {"a negative score", "POST", scores, scoreBody(1, -1, 3, "slice"), true, 400, "bad_score"},
      {"a score past 32 bits", "POST", scores, scoreBody(1, 2147483648, 3, "slice"), true, 400,
       "bad_score"},
      {"a score with a fraction", "POST", scores,
       json{{"report", reportId(1)}, {"score", 1.5}, {"words", 1}, {"longest", "a"}}.dump(), true,
       400, "bad_field"},
      {"negative words", "POST", scores, scoreBody(1, 100, -2, "slice"), true, 400, "bad_field"},
      {"words as a text", "POST", scores,
       json{{"report", reportId(1)}, {"score", 1}, {"words", "3"}, {"longest", "a"}}.dump(), true,
       400, "bad_field"},
      {"a longest word in capitals", "POST", scores, scoreBody(1, 100, 3, "SLICE"), true, 400,
       "bad_field"},
      {"a longest word of 65 letters", "POST", scores, scoreBody(1, 100, 3, std::string(65, 'a')),
       true, 400, "bad_field"},
      {"no longest word", "POST", scores,
       json{{"report", reportId(1)}, {"score", 1}, {"words", 1}}.dump(), true, 400, "bad_field"},
      {"a report that is no UUID", "POST", scores,
       json{{"report", "first"}, {"score", 1}, {"words", 1}, {"longest", "a"}}.dump(), true, 400,
       "bad_field"},
      {"no session", "POST", scores, good, false, 401, "unauthorized"},
      {"around me without a session", "GET", "/v1/daily/today/around-me", "", false, 401,
       "unauthorized"},
      {"a limit of 0", "GET", "/v1/daily/today/top?limit=0", "", false, 400, "bad_query"},
      {"a limit of 101", "GET", "/v1/daily/today/top?limit=101", "", false, 400, "bad_query"},
      {"a radius of 26", "GET", "/v1/daily/today/around-me?radius=26", "", true, 400, "bad_query"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = daily(c.method, c.target, c.body, c.signedIn ? ana : "");
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_EQ(a.body.value("error", ""), c.error) << a.body;
  }
  // None of them counted; the first good report is still the day's first.
  EXPECT_EQ(board("today")["total"], 0);
  const Answer ok = daily("POST", scores, good, ana);
  EXPECT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.body["kept"], true);
  // Tomorrow is a day a player's clock may be in already; an empty longest word is no word.
  EXPECT_EQ(post(ana, date(1), 2, 0, 0, "").status, 200);
}

TEST_P(DailyTest, ANewBoardBeginsAtMidnightUtcAndTheOldOneStaysByItsDate) {
  config_.verifyThreads = 0;
  const std::string ana = signIn("Ana"), bo = signIn("Bo");
  // 23:59:59.000 of the test's day D.
  const std::int64_t d = today();
  now_ = (d + 1) * kDayMs - 1000;
  const std::string dayD = game::DailyChallenge::dateText(d);
  const std::string dayAfter = game::DailyChallenge::dateText(d + 1);
  const Answer late = post(ana, "today", 1, 250);
  ASSERT_EQ(late.status, 200) << late.body;
  EXPECT_EQ(late.body["date"], dayD);
  EXPECT_EQ(board("today")["date"], dayD);
  EXPECT_EQ(board("today")["total"], 1);
  // D + 2 is still two days ahead.
  EXPECT_EQ(post(bo, game::DailyChallenge::dateText(d + 2), 2, 10).status, 400);

  now_ = (d + 1) * kDayMs;  // 00:00:00.000 of D + 1
  const json fresh = board("today");
  EXPECT_EQ(fresh, (json{{"date", dayAfter}, {"total", 0}, {"rows", json::array()}}));
  EXPECT_EQ(aroundMe(ana, "today")["me"], nullptr);
  // D's board is history, there by its date.
  const json history = board(dayD);
  EXPECT_EQ(history["total"], 1);
  EXPECT_EQ(history["rows"][0]["name"], "Ana");
  EXPECT_EQ(history["rows"][0]["score"], 250);
  EXPECT_EQ(aroundMe(ana, dayD)["me"]["rank"], 1);
  // The new day is a new first run for everyone, and D + 2 is tomorrow now.
  const Answer next = post(ana, "today", 3, 40);
  EXPECT_EQ(next.status, 200) << next.body;
  EXPECT_EQ(next.body["date"], dayAfter);
  EXPECT_EQ(post(bo, game::DailyChallenge::dateText(d + 2), 4, 10).status, 200);
  EXPECT_EQ(board(dayD)["total"], 1);
  EXPECT_EQ(board(dayAfter)["total"], 1);
}

INSTANTIATE_TEST_SUITE_P(, DailyTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& backend) {
                           return backend.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace server::testing
