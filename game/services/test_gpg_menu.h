#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/platform/ad_plugin.h"
#include "engine/platform/ad_view.h"

namespace game {

// The top ad view, which carries the interstitials. `showInterstitial` is the one way the
// game asks for one (the word judging's advertising counter and the menu's "watch an ad for
// coins"); closing an interstitial pays 7 coins and takes the dark cover down. Its object
// survives every later scene load.
class testGPGMenu : public engine::Cloneable<testGPGMenu> {
 public:
  static constexpr std::string_view kTypeName = "testGPGMenu";
  static const std::string_view AD_UNIT_ID;
  static const std::string_view INTERSTITIAL_ID;
  static constexpr std::int32_t kReward = 7;

  engine::AdView* admob = nullptr;
  std::int32_t hidden = 1;
  std::int32_t closedInter = 0;

  testGPGMenu() = default;
  testGPGMenu(const testGPGMenu& other) = default;
  testGPGMenu& operator=(const testGPGMenu&) = delete;
  ~testGPGMenu() override;

  void onLoad() override;
  void onEnable() override;
  void onDisable() override;
  void onStart() override;
  virtual void showInterstitial();
  virtual void requestInter();
  virtual void bannerHide();
  virtual void HandleInterstitialLoaded();

  void reflect(engine::Reflector& r) override;

 private:
  void reward();
  void failedToLoad();
  engine::ObjectId viewId() const;

  // The ad plugin this instance subscribed to; its handlers are removed when it goes away.
  engine::AdPlugin* subscribedTo_ = nullptr;
};

}  // namespace game
