#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/main_queue.h"
#include "engine/platform/ad_plugin.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui.h"

namespace engine {

class AppServices;

// The desktop's advertising plugin: house ads that make every path of the game real without
// a network. Banners are drawn strips; an interstitial loads after a short delay of real time
// (or fails to load, when told to), then covers the screen until the player closes it or
// follows it. Events reach the subscribers through the main-thread queue.
class HouseAds : public AdPlugin {
 public:
  struct Options {
    double loadDelay = 0.5;   // seconds of real time until an interstitial is ready
    bool failToLoad = false;  // every interstitial request fails
    std::string followUrl;    // opened when the player follows the advertisement
    // The advertisement's words, which are the game's: the banner strips' line, the card's
    // headline, the line that says what following it does, and the one that says what
    // closing it pays. Empty ones are left out.
    std::string bannerText;
    std::string title;
    std::string pitch;
    std::string reward;
    // The pictures of the card and of its close control (framed pictures suit any size);
    // empty: plain colour.
    std::string cardTexture;
    std::string closeTexture;
  };

  HouseAds(MainQueue& queue, AppServices& app, Options options);

  void createView(ObjectId view, const ViewConfig& config) override;
  void requestBanner(ObjectId view) override;
  void showBanner(ObjectId view) override;
  void hideBanner(ObjectId view) override;
  void requestInterstitial(ObjectId view) override;
  void showInterstitial(ObjectId view) override;
  void subscribe(Event event, HandlerKey key, std::function<void()> handler) override;
  void unsubscribe(Event event, HandlerKey key) override;
  void unsubscribeAll(const void* owner) override;
  bool interstitialShowing() const override { return showing_ != 0; }

  void setFailToLoad(bool fail) { options_.failToLoad = fail; }

  // Real time passes for the plugin even while the game stands still.
  void tick(double realDelta) override;

  // The player's answers to a shown interstitial.
  void closeInterstitial();
  void followInterstitial();
  // Pointer input while the interstitial covers the screen: the close control closes it,
  // anywhere else on the card follows it. Returns true when the press was taken.
  bool pressOverlay(Vec2 screenPoint, Vec2 screenSize) override;
  // Like a phone's back key: closes the interstitial.
  void back() override { closeInterstitial(); }

  // Banner strips and the interstitial card, drawn over everything else.
  void appendOverlay(DrawList& list) const override;

  // Where the close control is, for painters and scripts.
  static ScreenRect closeControl(Vec2 screenSize);

  std::size_t subscriberCount(Event event) const;
  bool bannerVisible(ObjectId view) const;
  bool interstitialReady(ObjectId view) const;

 private:
  enum class State { None, Loading, Ready };
  struct View {
    ViewConfig config;
    bool bannerLoaded = false;
    bool bannerVisible = false;
    State interstitial = State::None;
    double loadLeft = 0;
  };
  struct Subscription {
    Event event;
    HandlerKey key;
    std::function<void()> handler;
  };

  void post(Event event);

  MainQueue& queue_;
  AppServices& app_;
  Options options_;
  std::map<ObjectId, View> views_;
  std::vector<Subscription> subscriptions_;
  ObjectId showing_ = 0;
};

}  // namespace engine
