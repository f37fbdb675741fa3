/*
 * Simulates an ad network with a table of views and one id for the interstitial now covering the
 * screen. An interstitial is requested, counted down by tick() and then shown; showing uses it up,
 * so the next one needs a new request. State changes at once, but subscribers hear of it later,
 * when the main-thread queue runs what post() left there. Calls for a view that createView() has
 * not registered do nothing.
 */
#include "engine/platform/house_ads.h"

#include <algorithm>

#include "engine/platform/app_services.h"

namespace engine {

namespace {

// The banner strips' share of the screen's height.
constexpr float kBannerShare = 0.06f;

}  // namespace

HouseAds::HouseAds(MainQueue& queue, AppServices& app, Options options)
    : queue_(queue), app_(app), options_(std::move(options)) {}

// Creating a view again under the same id starts it afresh: banner flags and any loading or ready
// interstitial are lost. One already covering the screen stays until it is closed.
void HouseAds::createView(ObjectId view, const ViewConfig& config) {
  views_[view] = View{config};
}

// The banner counts as loaded at once and no event is posted. Loaded and visible are separate
// flags, so request and show may come in either order.
void HouseAds::requestBanner(ObjectId view) {
  if (auto it = views_.find(view); it != views_.end()) it->second.bannerLoaded = true;
}

void HouseAds::showBanner(ObjectId view) {
  if (auto it = views_.find(view); it != views_.end()) it->second.bannerVisible = true;
}

void HouseAds::hideBanner(ObjectId view) {
  if (auto it = views_.find(view); it != views_.end()) it->second.bannerVisible = false;
}

void HouseAds::requestInterstitial(ObjectId view) {
  auto it = views_.find(view);
  // A view without an interstitial unit id serves banners only.
  if (it == views_.end() || it->second.config.interstitialUnitId.empty()) return;
  View& v = it->second;
  if (v.interstitial != State::None) return;  // one request at a time
  v.interstitial = State::Loading;
  // Even a delay of 0 leaves the interstitial loading until the next tick().
  v.loadLeft = options_.loadDelay;
}

void HouseAds::showInterstitial(ObjectId view) {
  auto it = views_.find(view);
  // Showing what has not loaded yet does nothing; the game shows it again when it loads.
  if (it == views_.end() || it->second.interstitial != State::Ready || showing_ != 0) return;
  // Back to None before Opened is delivered, so a handler can already request the next
  // interstitial while this one shows.
  it->second.interstitial = State::None;
  showing_ = view;
  post(Event::Opened);
}

void HouseAds::tick(double realDelta) {
  for (auto& [id, v] : views_) {
    if (v.interstitial != State::Loading) continue;
    // With the default 0.5 s and ticks of 0.2 s, 0.3 and then 0.1 remain, and the third tick
    // finishes the load.
    v.loadLeft -= realDelta;
    if (v.loadLeft > 0) continue;
    // Read when the delay ends, not at the request, so setFailToLoad() still decides a load under
    // way.
    if (options_.failToLoad) {
      v.interstitial = State::None;
      post(Event::FailedToLoad);
    } else {
      v.interstitial = State::Ready;
      post(Event::Loaded);
    }
  }
}

void HouseAds::closeInterstitial() {
  if (showing_ == 0) return;
  showing_ = 0;
  post(Event::Closed);
}

// Following leaves the interstitial up: the player still has to close it, and Closed comes only
// then.
void HouseAds::followInterstitial() {
  if (showing_ == 0) return;
  post(Event::LeftApplication);
  if (!options_.followUrl.empty()) app_.openUrl(options_.followUrl);
}

ScreenRect HouseAds::closeControl(Vec2 size) {
  // On a 1080 by 1920 screen the side is 129.6 and the corner lies at (918, 1758), a quarter side
  // (32.4) from the right and top edges; y grows upwards.
  const float side = std::min(size.x, size.y) * 0.12f;
  return {size.x - side * 1.25f, size.y - side * 1.25f, side, side};
}

bool HouseAds::pressOverlay(Vec2 point, Vec2 size) {
  if (showing_ == 0) return false;
  if (closeControl(size).contains(point))
    closeInterstitial();
  else
    followInterstitial();
  return true;
}

void HouseAds::subscribe(Event event, HandlerKey key, std::function<void()> handler) {
  subscriptions_.push_back({event, key, std::move(handler)});
}

void HouseAds::unsubscribe(Event event, HandlerKey key) {
  // Removes one subscription equal to the key, as a delegate list does.
  auto it = std::find_if(subscriptions_.rbegin(), subscriptions_.rend(),
                         [&](const Subscription& s) { return s.event == event && s.key == key; });
  // A reverse iterator's base() is one element past the one it points at, hence the step before
  // converting. The search runs from the back, so the latest equal subscription goes.
  if (it != subscriptions_.rend()) subscriptions_.erase(std::next(it).base());
}

void HouseAds::unsubscribeAll(const void* owner) {
  std::erase_if(subscriptions_, [&](const Subscription& s) { return s.key.owner == owner; });
}

std::size_t HouseAds::subscriberCount(Event event) const {
  return static_cast<std::size_t>(std::count_if(subscriptions_.begin(), subscriptions_.end(),
                                                [&](const auto& s) { return s.event == event; }));
}

bool HouseAds::bannerVisible(ObjectId view) const {
  auto it = views_.find(view);
  return it != views_.end() && it->second.bannerLoaded && it->second.bannerVisible;
}

bool HouseAds::interstitialReady(ObjectId view) const {
  auto it = views_.find(view);
  return it != views_.end() && it->second.interstitial == State::Ready;
}

void HouseAds::post(Event event) {
  // The handlers subscribed when the event is delivered run, each once, in subscription order.
  queue_.post([this, event] {
    // Copied first, so a handler may subscribe or unsubscribe without upsetting the loop. One
    // removed by an earlier handler still runs this time.
    std::vector<std::function<void()>> handlers;
    for (const Subscription& s : subscriptions_)
      if (s.event == event) handlers.push_back(s.handler);
    for (auto& h : handlers) h();
  });
}

void HouseAds::appendOverlay(DrawList& list) const {
  const Vec2 size = list.screenSize;
  // A strip as tall as on the game's own 9:16 view, inside the safe area: on a taller phone it
  // stays clear of the controls at the bottom, and off the notch and the home bar.
  const Insets& safe = list.safeArea;
  const ScreenRect inside = safeRectOf(size, safe);
  // At 9:16, a safe area of 1080 by 2340 counts as 1920 tall, which makes the strip 115.2.
  const float strip = std::min(inside.h, inside.w / kGameAspect) * kBannerShare;
  for (const auto& [id, v] : views_) {
    if (!v.bannerLoaded || !v.bannerVisible) continue;
    const float y = v.config.position == Position::Top ? size.y - safe.top - strip : safe.bottom;
    list.items.push_back(rectItem(0, y, size.x, strip, {0.14f, 0.16f, 0.22f, 1}));
    if (!options_.bannerText.empty())
      list.items.push_back(textItem(options_.bannerText, 0, y, size.x, strip, strip * 0.42f, 0,
                                    {1, 0.86f, 0.35f, 1}));
  }
  if (showing_ == 0) return;
  list.items.push_back(rectItem(0, 0, size.x, size.y, {0.03f, 0.04f, 0.08f, 0.96f}));
  const float cardW = size.x * 0.8f, cardH = size.y * 0.5f;
  const float cardX = (size.x - cardW) / 2, cardY = (size.y - cardH) / 2;
  const float pad = cardW * 0.08f, textW = cardW - 2 * pad;
  const Color ink{0.12f, 0.1f, 0.2f, 1};
  list.items.push_back(
      boxQuad(cardX, cardY, cardW, cardH, {0.99f, 0.8f, 0.25f, 1}, options_.cardTexture));
  // Position, height and font size are fractions of the card's height, measured from its bottom
  // edge: on a 1920 tall screen the card is 960, so the title's box starts 556.8 up.
  const auto line = [&](const std::string& text, float y, float h, float fontSize, Color color) {
    if (!text.empty())
      list.items.push_back(textItem(text, cardX + pad, cardY + cardH * y, textW, cardH * h,
                                    cardH * fontSize, 0, color));
  };
  line(options_.title, 0.58f, 0.22f, 0.11f, ink);
  line(options_.pitch, 0.4f, 0.14f, 0.045f, ink);
  line(options_.reward, 0.12f, 0.14f, 0.05f, {0.55f, 0.2f, 0.05f, 1});
  const ScreenRect c = closeControl(size);
  list.items.push_back(
      boxQuad(c.x, c.y, c.w, c.h, {0.92f, 0.93f, 0.97f, 1}, options_.closeTexture));
  list.items.push_back(textItem("X", c.x, c.y, c.w, c.h, c.h * 0.5f, 0, ink));
}

}  // namespace engine
