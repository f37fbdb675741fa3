#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

struct DrawList;

// The advertising plugin: ad views that show banners and interstitials. Every operation
// addresses the view created for one scene object; an operation on a view that was never
// created is ignored. The five interstitial events are process-wide: every subscribed
// handler runs for the event of any view, on the main thread between frames.
class AdPlugin {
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

  // What a plugin that draws its own advertisements over the game needs from the host. A
  // plugin whose advertisements the operating system draws keeps these defaults.
  //  - tick: real time passes for the plugin, also while the game stands still;
  //  - pressOverlay: a press while the interstitial shows; true when the plugin took it;
  //  - back: the back key (Escape on a desktop) while the interstitial shows;
  //  - appendOverlay: the banners and the interstitial, drawn over everything else.
  virtual void tick(double realDelta) { (void)realDelta; }
  virtual bool pressOverlay(Vec2 screenPoint, Vec2 screenSize) {
    (void)screenPoint;
    (void)screenSize;
    return false;
  }
  virtual void back() {}
  virtual void appendOverlay(DrawList& list) const { (void)list; }
};

}  // namespace engine
