// The daily boards of a server that replays runs: a verified run that finished the player's
// counted daily run of a day ranks on that day's board, replacing the client's claim, and a
// second verified daily run of the same day does not. The game has no daily scene to play yet,
// so the daily result comes from store values made as a finished daily run leaves them, set on
// a real run's outcome: the replay, the recording and the board are the server's own.
#include <gtest/gtest.h>

#include "game/state/keys.h"
#include "tests/server/daily_fixture.h"

namespace server::testing {
namespace {

using nlohmann::json;

constexpr int kToTheMenu = 400;

// The store's values before and after a counted daily run of `date`.
struct DailyValues {
  engine::StoreValues before, after;
};
DailyValues finishedDailyRun(const std::string& date, std::int32_t points, std::int32_t words,
                             const std::string& longest) {
  const std::string run(game::keys::kDailyRunPrefix);
  DailyValues v;
  v.before = {{std::string(game::keys::kBestScore), 120}};
  v.after = v.before;
  v.after[std::string(game::keys::kDailyDayPrefix) + date] = points;
  v.after[run + "Words"] = words;
  v.after[run + "Best"] = longest;
  return v;
}

class DailyReplayTest : public DailyTest {
 protected:
  // Uploads a run of `token`'s player from their progress and judges it as the verifier does;
  // the claimed run and its outcome, to be recorded by the test.
  struct Judged {
    db::ClaimedRun claimed;
    db::RunOutcome outcome;
  };
  Judged uploadAndJudge(const std::string& token, int report) {
    const json held = progress(token);
    const engine::StoreValues start = *runs::storeValuesOf(held["values"]);
    const Played played =
        playHonestly(idleSession(static_cast<std::uint64_t>(report), kToTheMenu, start), start);
    upload(token, played.run, report);
    std::optional<db::ClaimedRun> claimed =
        database_->claimRun(host::kGameVersion, now_, now_ + runs::Verifier::kLeaseMs);
    EXPECT_TRUE(claimed.has_value());
    if (!claimed) return {};
    db::RunOutcome outcome = verifier_->judge(claimed->run, claimed->progress);
    EXPECT_EQ(outcome.status, db::kRunVerified);
    return {*std::move(claimed), std::move(outcome)};
  }
};

TEST(DailyScoreOfAReplay, IsTheDayTheRunCountedWithItsWordsAndLongest) {
  const DailyValues v = finishedDailyRun("2026-12-25", 480, 14, "stapedes");
  EXPECT_EQ(runs::Verifier::dailyScoreOf(v.before, v.after),
            (db::DailyScore{"2026-12-25", 480, 14, "stapedes"}));
  // A run that changed nothing of the days, or one that began with the day counted already
  // (a practice run), finished no counted daily run.
  EXPECT_EQ(runs::Verifier::dailyScoreOf(v.before, v.before), std::nullopt);
  EXPECT_EQ(runs::Verifier::dailyScoreOf(v.after, v.after), std::nullopt);
}

TEST_P(DailyReplayTest, AVerifiedDailyRunRanksInPlaceOfTheClaimAndASecondOneOfTheDayDoesNot) {
  const std::string ana = signIn("Ana"), bo = signIn("Bo");
  const std::int64_t anaId = playerOf(ana);
  const std::string day = date();

  // Ana's game reports the day's run: a claim, not on the board.
  const Answer claim = post(ana, day, 1, 480, 14, "stapedes");
  ASSERT_EQ(claim.status, 200) << claim.body;
  EXPECT_EQ(claim.body, (json{{"date", day}, {"score", 0}, {"rank", 0}, {"kept", false}}));

  // Bo's verified daily run, with no claim before it.
  const DailyValues bos = finishedDailyRun(day, 500, 15, "wordiest");
  Judged boRun = uploadAndJudge(bo, 10);
  // A session that only reaches the menu finishes no daily run.
  EXPECT_EQ(boRun.outcome.daily, std::nullopt);
  boRun.outcome.daily = runs::Verifier::dailyScoreOf(bos.before, bos.after);
  ASSERT_TRUE(verifier_->record(boRun.claimed, boRun.outcome, 0));

  // Ana's run is uploaded later than her claim and replayed later still: the row's time is
  // the upload's.
  now_ += 5000;
  const std::int64_t uploadedAt = now_;
  const DailyValues anas = finishedDailyRun(day, 470, 13, "stapedes");
  Judged anaRun = uploadAndJudge(ana, 20);
  anaRun.outcome.daily = runs::Verifier::dailyScoreOf(anas.before, anas.after);
  now_ += 60'000;
  ASSERT_TRUE(verifier_->record(anaRun.claimed, anaRun.outcome, 0));
  EXPECT_EQ(metrics_.dailyRefused(), 0u);

  // The board ranks the replays, at what they made (470: not the 480 claimed).
  const json top = board(day);
  EXPECT_EQ(top["total"], 2);
  ASSERT_EQ(top["rows"].size(), 2u) << top;
  EXPECT_EQ(top["rows"][0]["name"], "Bo");
  EXPECT_EQ(top["rows"][0]["score"], 500);
  EXPECT_EQ(top["rows"][1], (json{{"rank", 2},
                                  {"player", anaId},
                                  {"name", "Ana"},
                                  {"score", 470},
                                  {"words", 13},
                                  {"longest", "stapedes"},
                                  {"verified", true},
                                  {"at", formatTime(uploadedAt)}}));
  EXPECT_EQ(aroundMe(ana, day)["me"], top["rows"][1]);
  const std::optional<db::DailyEntry> entry = database_->dailyEntry(day, anaId);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->run, anaRun.claimed.id);
  EXPECT_EQ(entry->report, std::nullopt);

  // The claim's report again answers what it answered; a report of the replay's own figures
  // (the game reporting the run it uploaded) is answered with the standing, never kept; any
  // other report of the day is a second run.
  EXPECT_EQ(post(ana, day, 1, 480, 14, "stapedes").body, claim.body);
  const Answer same = post(ana, day, 2, 470, 13, "stapedes");
  EXPECT_EQ(same.body, (json{{"date", day}, {"score", 470}, {"rank", 2}, {"kept", false}}));
  EXPECT_EQ(post(ana, day, 3, 470, 12, "stapedes").body["error"], "already_played");

  // A second verified daily run of the day (a doctored client, or a day played on two
  // devices): not ranked, counted; the first stays.
  const DailyValues again = finishedDailyRun(day, 900, 20, "stapedes");
  Judged second = uploadAndJudge(ana, 30);
  second.outcome.daily = runs::Verifier::dailyScoreOf(again.before, again.after);
  ASSERT_TRUE(verifier_->record(second.claimed, second.outcome, 0));
  EXPECT_EQ(metrics_.dailyRefused(), 1u);
  EXPECT_NE(metrics_.prometheusText().find("wordslice_daily_refused_total 1\n"), std::string::npos);
  EXPECT_EQ(board(day), top);
  // The run itself is verified all the same: its progress moves on.
  EXPECT_EQ(runStatus(ana, second.claimed.id)["status"], "verified");

  // A day no player is in yet (a device's clock far ahead) is not ranked either.
  const std::string ahead = date(3);
  const DailyValues future = finishedDailyRun(ahead, 300, 5, "slice");
  Judged early = uploadAndJudge(bo, 40);
  early.outcome.daily = runs::Verifier::dailyScoreOf(future.before, future.after);
  ASSERT_TRUE(verifier_->record(early.claimed, early.outcome, 0));
  EXPECT_EQ(metrics_.dailyRefused(), 2u);
  EXPECT_EQ(database_->dailyEntry(ahead, playerOf(bo)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(, DailyReplayTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& backend) {
                           return backend.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace server::testing
