// The database's queue of runs, as verifiers in any number of server processes share it: a run
// taken is leased (a killed verifier's run is taken again once its lease runs out, and the
// late verifier's result is then dropped), and one player's runs verify strictly in the order
// they were uploaded. SQLite and PostgreSQL alike.
#include <gtest/gtest.h>

#include "tests/server/device.h"
#include "tests/server/runs_fixture.h"

namespace server::testing {
namespace {

using nlohmann::json;

class RunsQueueTest : public RunsTest {};

TEST_P(RunsQueueTest, AKilledVerifiersRunIsVerifiedByAnotherOnceItsLeaseRunsOut) {
  const std::string ana = signIn("Ana");
  const Played first = playHonestly(idleSession(7, 400), {});
  const std::int64_t id = upload(ana, first.run, 1);

  // A verifier of another process takes it, then dies without a word.
  const auto dead = database_->claimRun(host::kGameVersion, now_, now_ + runs::Verifier::kLeaseMs);
  ASSERT_TRUE(dead.has_value());
  EXPECT_EQ(dead->id, id);
  EXPECT_FALSE(verifier_->verifyNext());  // leased: nobody else takes it meanwhile
  now_ += runs::Verifier::kLeaseMs - 1;
  EXPECT_FALSE(verifier_->verifyNext());
  EXPECT_EQ(runStatus(ana, id)["status"], "queued");

  now_ += 1;  // the lease has run out
  EXPECT_TRUE(verifier_->verifyNext());
  EXPECT_EQ(runStatus(ana, id)["status"], "verified");
  EXPECT_EQ(progress(ana)["revision"], 1);

  // The dead verifier comes back and reports what it found: too late, nothing changes.
  db::RunOutcome stale = verifier_->judge(dead->run, dead->progress);
  stale.status = "mismatch";
  EXPECT_FALSE(database_->finishRun(*dead, stale, now_));
  EXPECT_EQ(runStatus(ana, id)["status"], "verified");
  EXPECT_EQ(progress(ana)["revision"], 1);
}

TEST_P(RunsQueueTest, APlayersRunsVerifyInUploadOrderAndOthersDoNotWait) {
  const std::string ana = signIn("Ana"), bo = signIn("Bo");
  const Played first = playHonestly(idleSession(7, 400), {});
  const Played second = playHonestly(idleSession(8, 60, first.end), first.end);
  const std::int64_t a1 = upload(ana, first.run, 1);
  now_ += 10;
  const std::int64_t a2 = upload(ana, second.run, 2);
  now_ += 10;
  const std::int64_t b1 = upload(bo, first.run, 3);

  // Ana's first is being verified elsewhere: her second waits for it, Bo's goes ahead.
  const auto held = database_->claimRun(host::kGameVersion, now_, now_ + 60'000);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->id, a1);
  EXPECT_TRUE(verifier_->verifyNext());
  EXPECT_EQ(runStatus(bo, b1)["status"], "verified");
  EXPECT_FALSE(verifier_->verifyNext());
  EXPECT_EQ(runStatus(ana, a2)["status"], "queued");

  // Once the first is done, the second follows from the first's end: verified.
  ASSERT_TRUE(database_->finishRun(*held, verifier_->judge(held->run, held->progress), now_));
  EXPECT_TRUE(verifier_->verifyNext());
  EXPECT_EQ(runStatus(ana, a1)["status"], "verified");
  EXPECT_EQ(runStatus(ana, a2)["status"], "verified");
  EXPECT_EQ(progress(ana)["values"], runs::valuesJson(second.end));
  EXPECT_EQ(progress(ana)["revision"], 2);
}

// A baseline set while a run of the new player was being replayed from empty values: the
// replay's end is worth nothing, and the run is judged again from the baseline.
TEST_P(RunsQueueTest, ProgressThatMovedDuringAReplayMakesItsRunGoAgain) {
  const std::string ana = signIn("Ana");
  const Played first = playHonestly(idleSession(7, 400), {});
  const std::int64_t id = upload(ana, first.run, 1);
  const auto claimed = database_->claimRun(host::kGameVersion, now_, now_ + 60'000);
  ASSERT_TRUE(claimed.has_value());
  const db::RunOutcome found = verifier_->judge(claimed->run, claimed->progress);
  EXPECT_EQ(found.status, "verified");
  ASSERT_EQ(call("PUT", "/v1/me/progress",
                 json{{"report", reportId(2)}, {"values", {{"Coins", 5}}}}.dump(), ana)
                .status,
            200);
  EXPECT_FALSE(database_->finishRun(*claimed, found, now_));
  // Let go at once, not after the lease: judged from the baseline, it began elsewhere.
  EXPECT_TRUE(verifier_->verifyNext());
  EXPECT_EQ(runStatus(ana, id)["reason"], "start_unknown");
  EXPECT_EQ(progress(ana)["values"], (json{{"Coins", 5}}));
}

INSTANTIATE_TEST_SUITE_P(, RunsQueueTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& backend) {
                           return backend.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace server::testing
