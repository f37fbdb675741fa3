#pragma once

namespace engine {

// The advertising plugin (banner views and interstitials). Filled in with the advertising
// behaviours; the world only carries it.
class AdPlugin {
 public:
  virtual ~AdPlugin() = default;
};

}  // namespace engine
