#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

Scheduler::~Scheduler() {
  for (Entry& e : entries_) destroySequence(e);
}

void Scheduler::insert(Entry entry) {
  auto at =
      std::upper_bound(entries_.begin(), entries_.end(), entry, [](const Entry& a, const Entry& b) {
        return a.due < b.due || (a.due == b.due && a.order < b.order);
      });
  entries_.insert(at, std::move(entry));
}

TimerId Scheduler::repeat(Behaviour& owner, double delay, double period,
                          std::function<void()> call) {
  const TimerId id = nextId_++;
  // A period of zero or less would fire forever within one frame; such a timer fires once.
  insert({world_.time().now() + delay,
          nextOrder_++,
          id,
          &owner,
          owner.object().id(),
          period > 0 ? period : -1,
          std::move(call),
          {}});
  return id;
}

TimerId Scheduler::after(Behaviour& owner, double delay, std::function<void()> call) {
  return repeat(owner, delay, 0, std::move(call));
}

void Scheduler::cancel(TimerId id) {
  std::erase_if(entries_, [&](Entry& e) {
    if (e.id != id) return false;
    destroySequence(e);
    return true;
  });
}

void Scheduler::start(Behaviour& owner, Sequence sequence) {
  Sequence::Handle h = sequence.release();
  if (!h) return;
  h.promise().scheduler = this;
  Entry entry{world_.time().now(), nextOrder_++, nextId_++, &owner, owner.object().id(), -1, {}, h};
  resume(std::move(entry), world_.time().now());
}

void Scheduler::resume(Entry entry, double dueTime) {
  Sequence::Handle h = entry.sequence;
  h.promise().waitFor = -1;
  h.resume();
  if (h.promise().error) {
    std::exception_ptr error = h.promise().error;
    h.destroy();
    world_.reportException(*entry.owner, "sequence", std::move(error));
    return;
  }
  if (h.done()) {
    h.destroy();
    return;
  }
  // The next step is due one wait after this one was due, so overshoot carries over.
  entry.due = dueTime + std::max(0.0, h.promise().waitFor);
  insert(std::move(entry));
}

void Scheduler::runDue(double now) {
  // The clock adds up frame steps like 1/60 s, which are not exact in binary: a timer due at
  // 12 s must fire in the frame that reaches 12 s, not one frame later.
  constexpr double kSlack = 1e-9;
  while (!entries_.empty() && entries_.front().due <= now + kSlack) {
    Entry entry = std::move(entries_.front());
    entries_.erase(entries_.begin());
    if (!world_.find(entry.ownerObject)) {
      destroySequence(entry);
      continue;
    }
    const double due = entry.due;
    if (entry.sequence) {
      resume(std::move(entry), due);
      continue;
    }
    if (entry.period > 0) {
      Entry next = entry;
      next.due = due + entry.period;
      insert(std::move(next));
    }
    world_.guard(*entry.owner, "timer", entry.call);
  }
}

void Scheduler::destroySequence(Entry& entry) {
  if (entry.sequence) entry.sequence.destroy();
  entry.sequence = {};
}

void Scheduler::dropTimersOf(ObjectId object) {
  std::erase_if(entries_, [&](Entry& e) {
    if (e.ownerObject != object) return false;
    destroySequence(e);
    return true;
  });
}

void Scheduler::dropSequencesOf(ObjectId object) {
  std::erase_if(entries_, [&](Entry& e) {
    if (e.ownerObject != object || !e.sequence) return false;
    destroySequence(e);
    return true;
  });
}

}  // namespace engine
