#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class Scheduler;

// A timed sequence: a behaviour's coroutine whose steps wait seconds of scaled game time.
//
//   engine::Sequence rightAlarm() {
//     right->setActive(true);
//     co_await engine::waitSeconds(1);
//     right->setActive(false);
//   }
//   ... startSequence(rightAlarm());
//
// Starting runs it up to its first wait inside the caller. It ends with its object when the
// object is destroyed or deactivated, and stands still while the time scale is 0.
class Sequence {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    double waitFor = -1;  // seconds asked for by the last co_await, or -1
    std::exception_ptr error;

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { reset(); }

  Handle release() { return std::exchange(handle_, {}); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept { h.promise().waitFor = seconds; }
  void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(double seconds) {
  return WaitSeconds{seconds};
}

}  // namespace engine
