#include "host/notice_board.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"

namespace host {

namespace {

bool overlaps(const engine::ScreenRect& a, const engine::ScreenRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The rect the scene's UI is laid out in: the first active canvas's, else the screen's safe
// area.
engine::ScreenRect uiArea(engine::World& world) {
  for (engine::Object* o : world.ui().elementsInDrawOrder())
    if (o->get<engine::Canvas>()) return world.ui().screenRect(*o);
  return engine::safeRectOf(world.screenSize(), world.safeArea());
}

// About how many lines a sentence takes in a box `width` wide at `fontSize`.
int linesFor(const std::string& sentence, float width, float fontSize) {
  const float perLine = std::max(width / (fontSize * 0.56f), 8.0f);
  return std::max(1, static_cast<int>(std::ceil(static_cast<float>(sentence.size()) / perLine)));
}

}  // namespace

void NoticeBoard::update(const std::vector<std::string>& notices,
                         std::optional<std::string> notSaving) {
  // Called every frame: nothing to do while nothing new is to be said.
  if (notices.size() == noticesSeen_ && notSaving == notSaving_) return;
  // Progress that is saved again forgets that its earlier failure was put away.
  if (!notSaving) notSavingDismissed_.reset();
  notSaving_ = std::move(notSaving);
  noticesSeen_ = notices.size();
  shown_.clear();
  if (notSaving_ && notSaving_ != notSavingDismissed_) shown_.push_back(*notSaving_);
  for (std::size_t i = notices.size(); i > noticesDismissed_ && shown_.size() < kShown; --i)
    shown_.push_back(notices[i - 1]);
}

void NoticeBoard::append(engine::DrawList& list, engine::World& world) {
  card_.reset();
  if (shown_.empty()) return;
  const engine::ScreenRect area = uiArea(world);
  if (!(area.w > 0 && area.h > 0)) return;  // nowhere to show it
  const float unit = area.w / 1080;         // the canvas's reference pixel
  const float margin = 30 * unit, pad = 28 * unit, font = 38 * unit, hint = 30 * unit;
  const float lineH = font * 1.3f;
  const float textW = area.w - 2 * margin - 2 * pad;
  std::vector<float> heights;
  float h = 2 * pad + hint * 1.4f;
  for (const std::string& s : shown_) {
    heights.push_back(static_cast<float>(linesFor(s, textW, font)) * lineH);
    h += heights.back() + pad / 2;
  }
  h = std::min(h, area.h);

  std::vector<engine::ScreenRect> controls;
  for (engine::Object* o : world.ui().elementsInDrawOrder())
    if (o->get<engine::Button>()) controls.push_back(world.ui().screenRect(*o));
  // From the top of the UI down, the first place that covers no control; the top when there
  // is none.
  engine::ScreenRect card{area.x + margin, area.y + area.h - margin - h, area.w - 2 * margin, h};
  for (float top = area.y + area.h - margin; top - h >= area.y; top -= h / 4) {
    const engine::ScreenRect at{card.x, top - h, card.w, h};
    if (std::none_of(controls.begin(), controls.end(),
                     [&](const engine::ScreenRect& c) { return overlaps(at, c); })) {
      card = at;
      break;
    }
  }
  card_ = card;
  list.items.push_back(
      engine::boxQuad(card.x, card.y, card.w, card.h, {0.45f, 0.08f, 0.1f, 0.95f}, "panel"));
  float top = card.y + card.h - pad;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    top -= heights[i];
    engine::DrawItem text =
        engine::textItem(shown_[i], card.x + pad, top, textW, heights[i], font, 0);
    text.overflow = engine::TextOverflow::Tail;
    list.items.push_back(std::move(text));
    top -= pad / 2;
  }
  list.items.push_back(engine::textItem("Tap here to close", card.x + pad, card.y + pad * 0.6f,
                                        textW, hint * 1.2f, hint, 0, {1, 0.85f, 0.85f, 0.85f}));
}

bool NoticeBoard::press(engine::Vec2 point) {
  if (!card_ || !card_->contains(point)) return false;
  noticesDismissed_ = noticesSeen_;
  notSavingDismissed_ = notSaving_;
  shown_.clear();
  card_.reset();
  return true;
}

}  // namespace host
