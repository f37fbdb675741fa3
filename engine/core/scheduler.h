#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/sequence.h"

namespace engine {

class Behaviour;
class World;

using TimerId = std::uint64_t;

// Repeating timers and timed sequences on scaled game time. Each is due at the game time it
// was started (or last fired) plus its delay, and fires in the first frame whose clock reaches
// it; ties fire in start order. A repeating timer keeps its remainder: the next firing is due
// one period after the previous due time, not after the frame that fired it, so a frame that
// passes several due times fires the timer once for each.
class Scheduler {
 public:
  explicit Scheduler(World& world) : world_(world) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // A timer owned by a behaviour dies with the behaviour's object; it keeps running while
  // the object is inactive.
  // A period of zero or less makes a one-shot timer.
  TimerId repeat(Behaviour& owner, double delay, double period, std::function<void()> call);
  TimerId after(Behaviour& owner, double delay, std::function<void()> call);
  void cancel(TimerId id);

  // Runs the sequence up to its first wait now, then resumes it when its waits are due.
  void start(Behaviour& owner, Sequence sequence);

  // Fires everything due at or before `now`, in due order, including what fires creates.
  void runDue(double now);

  // Drops the timers (and sequences) of a destroyed object, or the sequences of a
  // deactivated one.
  void dropTimersOf(ObjectId object);
  void dropSequencesOf(ObjectId object);

  std::size_t pendingCount() const { return entries_.size(); }

 private:
  struct Entry {
    double due;
    std::uint64_t order;  // start order, for ties; kept across firings
    TimerId id;
    Behaviour* owner;
    ObjectId ownerObject;
    double period;  // < 0: one-shot
    std::function<void()> call;
    Sequence::Handle sequence;  // set for sequence entries
  };

  void resume(Entry entry, double dueTime);
  void insert(Entry entry);
  void destroySequence(Entry& entry);

  World& world_;
  std::vector<Entry> entries_;  // kept sorted by (due, order)
  std::uint64_t nextOrder_ = 1;
  TimerId nextId_ = 1;
};

}  // namespace engine
