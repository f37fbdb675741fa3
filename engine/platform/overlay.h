#pragma once

#include "engine/core/math.h"

namespace engine {

struct DrawList;

// What a platform service draws over the whole game while it needs the player: the
// advertising plugin's interstitial, the game services' screens. A service whose pictures the
// operating system draws keeps these defaults. The host draws every overlay after the game, in
// a fixed order, and while one covers the game:
//  - covers: true; the game stands still, as an app covered by another on a phone;
//  - pressOverlay: a press goes to the topmost covering overlay; true when it took it;
//  - back: the back key (Escape on a desktop) goes to it too;
//  - appendOverlay: what it shows, drawn over everything else (also while it does not cover:
//    banner strips).
class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual bool covers() const { return false; }
  virtual bool pressOverlay(Vec2 screenPoint, Vec2 screenSize) {
    (void)screenPoint;
    (void)screenSize;
    return false;
  }
  virtual void back() {}
  virtual void appendOverlay(DrawList& list) const { (void)list; }
};

}  // namespace engine
