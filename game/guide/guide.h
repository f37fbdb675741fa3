#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace game {

// The first-run guide of the slicing field: a few short panels (how to swipe, how to send the
// word, how boxes and coins work) laid over the field while its menu is put away, so that the
// real score, coins, word and SLICE IT! button the panels speak of lie behind them. No tile is
// launched while it shows, so it costs no box; the swiping is shown by a demonstration on the
// first panel (a blade point sweeping across a few pictured tiles, their letters gathering
// into a word), moved by this behaviour.
//
// It shows when its scene starts with the store's "guideSeen" not 1 and play not on (a
// scene started into play leaves it for the next time the menu comes up, writing "guideSeen"
// 0 if it was absent). A store without "guideSeen" at all but with a score ("BestScore" above
// 0) or a found word is a returning player's, from before the guide: it does not show for
// them. NEXT steps through the panels; on the last it ends the guide, as SKIP does at any
// panel. Ending writes "guideSeen" 1, so that it never shows again until something writes
// another value (the menus' HOW TO PLAY writes 0) or deletes it with the rest (a full reset,
// after which the store has no progress either), and brings the menu back.
//
// `cover` is the guide's own root (its backdrop, which catches the pointer, and the buttons);
// `panels` are its children shown one at a time; `menu` is the menu put away meanwhile. The
// labels and the demonstration are optional; a missing `cover`, panel or `menu` ends the step
// that reaches for it with the engine's fault report.
class Guide : public engine::Cloneable<Guide> {
 public:
  static constexpr std::string_view kTypeName = "Guide";

  engine::Ref cover;
  std::vector<engine::Ref> panels;
  engine::Ref menu;
  // Texts: the NEXT button's label ("NEXT", `lastNextText` on the last panel) and the page
  // ("1 / 3").
  engine::Ref nextLabel;
  engine::Ref pageLabel;
  std::string nextText = "NEXT";
  std::string lastNextText = "GOT IT";

  // The demonstration: `demoBlade` (a UI element) sweeps from `demoFrom` to `demoTo`
  // (reference pixels, the centre of its rectangle within its parent) in `demoSeconds` of
  // game time, rests `demoRest` seconds and starts again. Each of `demoTiles` it has passed
  // (by the middle of its rectangle) is dimmed to `demoCutAlpha` and adds its letter, the
  // same place in `demoLetters`, to the text on `demoWord`.
  engine::Ref demoBlade;
  std::vector<engine::Ref> demoTiles;
  engine::Ref demoWord;
  std::string demoLetters;
  engine::Vec2 demoFrom{-300, 0};
  engine::Vec2 demoTo{300, 0};
  float demoSeconds = 1.2f;
  float demoRest = 0.8f;
  float demoCutAlpha = 0.35f;

  // Scene start: shows the guide from its first panel when it is due.
  void onStart() override;
  // Moves the demonstration while the guide shows.
  void onUpdate() override;

  // Shows the guide from its first panel, whatever the store says.
  virtual void show();
  // The next panel; after the last, the end of the guide.
  virtual void next();
  // Ends the guide at once.
  virtual void skip();

  void reflect(engine::Reflector& r) override;

  // For tests: whether the guide shows, and the panel shown (0 first; -1 when it does not).
  bool showing() const { return page_ >= 0; }
  int page() const { return page_; }

 private:
  void showPage(std::size_t index);
  void finish();
  void moveDemo();

  int page_ = -1;
  double demoClock_ = 0;
};

}  // namespace game
