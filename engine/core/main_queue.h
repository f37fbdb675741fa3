#pragma once

#include <functional>
#include <vector>

namespace engine {

// Callbacks of the platform's services (advertising events, game-services completions) wait
// here and run on the main thread in the input step of the next frame, in the order posted.
class MainQueue {
 public:
  void post(std::function<void()> call) { pending_.push_back(std::move(call)); }
  bool empty() const { return pending_.empty(); }
  // Runs what was posted before the call; what those post runs next time.
  template <class Guard>
  void drain(Guard&& guard) {
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& call : batch) guard(call);
  }

 private:
  std::vector<std::function<void()>> pending_;
};

}  // namespace engine
