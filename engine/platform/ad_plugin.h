#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/platform/overlay.h"

namespace engine {

// The advertising plugin: ad views that show banners and interstitials. Every operation
// addresses the view created for one scene object; an operation on a view that was never
// created is ignored. The five interstitial events are process-wide: every subscribed
// handler runs for the event of any view, on the main thread between frames.
class AdPlugin : public Overlay {
 public:
  enum class Event { Closed, FailedToLoad, LeftApplication, Opened, Loaded };
  enum class Position { Top, Bottom };

  struct ViewConfig {
    std::string bannerUnitId;
    std::string size = "SMART_BANNER";
    Position position = Position::Bottom;
    std::string interstitialUnitId;  // empty: this view serves no interstitials
    bool testDevice = false;
  };

  // Identifies a subscription, so that unsubscribing the same function of the same instance
  // removes it: `owner` is the instance, `function` names which of its handlers.
  struct HandlerKey {
    const void* owner = nullptr;
    int function = 0;
    friend bool operator==(const HandlerKey&, const HandlerKey&) = default;
  };

  virtual ~AdPlugin() = default;

  virtual void createView(ObjectId view, const ViewConfig& config) = 0;
  virtual void requestBanner(ObjectId view) = 0;
  virtual void showBanner(ObjectId view) = 0;
  virtual void hideBanner(ObjectId view) = 0;
  virtual void requestInterstitial(ObjectId view) = 0;
  virtual void showInterstitial(ObjectId view) = 0;

  virtual void subscribe(Event event, HandlerKey key, std::function<void()> handler) = 0;
  virtual void unsubscribe(Event event, HandlerKey key) = 0;
  // Removes every subscription of an instance that is going away.
  virtual void unsubscribeAll(const void* owner) = 0;

  // True while an interstitial covers the screen: the game stands still meanwhile.
  virtual bool interstitialShowing() const { return false; }

  // Real time passes for the plugin, also while the game stands still. Its interstitial is
  // an Overlay: it covers the game while it shows.
  virtual void tick(double realDelta) { (void)realDelta; }
  bool covers() const final { return interstitialShowing(); }
};

}  // namespace engine
