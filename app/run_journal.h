#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/store/sqlite_store.h"
#include "host/run_log.h"
#include "host/run_recorder.h"

namespace app {

// The run being played, kept in the store's file: every commit of the store (a new word, a
// coin, a purchase) also writes what the run has gathered since the last one, in the same
// transaction. A game that ends without finishing its run (killed, a power cut) thus finds the
// run in the file when it starts again, exactly as far as the values the file holds, and can
// hand it over as if it had ended there. Without this, the values would stay and the run that
// made them would be lost, and a server that verifies runs would hold the player's progress
// as it was before that run.
//
// The file keeps the run's start, then its events in pieces, one per commit (part 1 on), and
// the run's last event on its own (part -1), since that counts frames and may still grow: a
// commit writes the events gathered since the last one and the last event again, and a new
// run's first commit replaces the last run's rows. Nothing else here makes a commit happen:
// frames that change no value leave the file as it was, and the run kept there ends where the
// values it holds were made.
class RunJournal final : private engine::SqliteStore::CommitPart {
 public:
  // Reads what the file holds (see leftOver()) and joins the store's commits from now on.
  // Throws engine::StoreError when the table cannot be read.
  RunJournal(engine::SqliteStore& store, const host::RunRecorder& recorder);
  ~RunJournal() override;
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // The run the file held when this journal was made, its claim not yet set: the one the game
  // was playing when it last ended without finishing it. Nothing when the file held none, or
  // `problem` says why it could not be read (the rows are dropped all the same).
  const std::optional<host::RunLog>& leftOver() const { return leftOver_; }
  const std::string& problem() const { return problem_; }

 private:
  struct Statements;
  // What the file holds of the run being recorded.
  struct Kept {
    std::uint64_t generation = 0;  // host::RunRecorder::generation(); 0: no run's rows
    std::size_t events = 0;        // events written as pieces (the last one aside)
    std::int64_t nextPart = 1;
    bool rows = false;  // the table holds rows of some run
  };

  // Rows need a commit of their own when nothing else of the run will make one: those an
  // earlier game left, so that a run handed over as the game starts is not found there again,
  // and those of a run that has ended (the program's last, which finishRuns handed over), so
  // that a game ending cleanly leaves no run behind to be handed over a second time.
  bool hasChanges() const override {
    return kept_.rows && (kept_.generation == 0 || !recorder_.running());
  }
  void writeChanges(sqlite3* db) override;
  void changesCommitted() override { kept_ = writing_; }
  void connectionReplaced() override;

  engine::SqliteStore& store_;
  const host::RunRecorder& recorder_;
  std::unique_ptr<Statements> statements_;
  Kept kept_;
  Kept writing_;  // what the commit under way makes of it, once it lands
  std::optional<host::RunLog> leftOver_;
  std::string problem_;
};

}  // namespace app
