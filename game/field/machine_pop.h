#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"

namespace game {

// The launcher on the play scene's object tagged "Machine": first-run defaults and the count
// labels when the scene starts, two repeating timers that fling tiles up from below the field
// while play is on, the word submission, the box check that ends play, and the menu's
// actions (play, pause, resume, buy boxes, watch an ad for coins, reset, rate, quit). A PLAY
// with no boxes and a BUY with too few coins change nothing, but say on the menu's message
// line why, and which button leads on.
// Every operation is virtual and the class's own calls go through them.
class MachinePop : public engine::Cloneable<MachinePop> {
 public:
  static constexpr std::string_view kTypeName = "MachinePop";

  // Editor-set references.
  engine::Ref letterBox;
  engine::Ref letterBoxTwo;
  engine::Ref letterObject;
  std::vector<engine::Ref> Letterz;
  engine::Ref CoinAmountMenu;
  engine::Ref CoinAmountPlay;
  engine::Ref Score;
  engine::Ref BoxesAmountPlay;
  // Play requested: one value for the whole game, kept across scene reloads. One game runs
  // on one thread, so each thread has its own (a server replays games on a pool of them).
  static inline thread_local std::int32_t playNow = 0;
  std::int32_t BoxesExist = 3;
  std::int32_t letteradder = 0;
  std::int32_t randomSide = 0;
  std::int32_t randomSideForce = 0;
  std::int32_t randomSide2 = 0;
  std::int32_t randomSideForce2 = 0;
  engine::Ref playMenu;
  engine::Ref Boxestext;
  engine::Ref boxesLeft;
  // The pause panel (RESUME, MENU, SETTINGS) that a lost focus puts up, as the II button does.
  engine::Ref pausePanel;
  // The pause panel's coin count (`Pause` and `showCoins`), while `CoinAmountMenu` is the menu's.
  engine::Ref CoinAmountPause;
  // The menu's line that says why PLAY or BUY did nothing and what to press instead; empty
  // until then. Optional: without it the presses stay silent.
  engine::Ref menuMessage;
  // The marks beside BUY and WATCH AN AD, shown while the message names that button. Optional.
  engine::Ref buyHint;
  engine::Ref adHint;
  // The SLICE IT! button, shown dimmed while the word is empty (it still judges when pressed).
  engine::Ref wordButton;

  // Scene start: first-run defaults, the counts, and the launch timers when play is on.
  void onStart() override;
  virtual void Pop();
  virtual void PopTwo();
  virtual void wordify();
  virtual void rategame();
  virtual void resetGame();
  virtual void reload();
  virtual void QuitGame();
  virtual void Pause();
  virtual void Resume();
  virtual void showCoins();
  virtual void AdtoCoin();
  virtual void BuyBoxes();
  virtual void playGame();
  virtual void checkBox();
  // Ends the run in play as running out of boxes does (the run's record ended, the daily run
  // counted and reported), whatever boxes are left: the boxes already paid stay paid. The
  // field's run goes back to its menu, a daily run to the day's screen. Out of play, the scene
  // is reloaded into its menu. The game clock runs again.
  virtual void endRun();
  // The pause panel's MENU: ends the run (endRun).
  virtual void leaveRun();
  // The pause panel's SETTINGS: ends the run and opens the settings screen, whose BACK comes
  // back to this scene's menu. A run cannot wait under another scene: its tiles go with the
  // scene, so leaving for the settings ends it as MENU does.
  virtual void leaveRunForSettings();
  // The word being cut: TAKE BACK (or Backspace) takes its last letter back; held for
  // kClearHoldSeconds before it is let go (or Delete), it clears the word. Letters taken back
  // are gone: no points, no box back.
  static constexpr double kClearHoldSeconds = 0.6;
  virtual void holdTakeBack();
  virtual void takeBack();
  virtual void clearWord();
  void onUpdate() override;
  // A launched tile pays its box: the daily run's supply in a daily run, else the player's.
  virtual void payBox();
  // The random numbers a launch and its tile's letter are drawn from: in a daily run the day's
  // own, drawn from nothing else, so that every player gets the same tiles from the same
  // launches whatever they cut; else the game's.
  engine::Random& launchRandom();
  void onLoad() override {}
  // The player looked away (another window, a minimised window, a hidden tab) while tiles are
  // flying: the game pauses itself as the II button would, and stays paused until RESUME.
  // In the menu, or already paused, nothing happens; getting the focus back resumes nothing.
  void onFocusChanged(bool focused) override;

  void reflect(engine::Reflector& r) override;

 private:
  // Writes the menu's message line, when the scene has one, and marks the button it names
  // (`hint`: buyHint, adHint, or none).
  void tell(std::string_view message, const engine::Ref* hint = nullptr);
  // Launches a tile from `templ` and returns the side push it was given.
  void launch(const engine::Ref& templ, std::int32_t& side, std::int32_t& push);

  // When the TAKE BACK press began (game time), or below 0 for a key.
  double takeBackHeld_ = -1;
  // The word's emptiness the SLICE IT! button last showed.
  std::optional<bool> shownEmpty_;
  // The SLICE IT! button's colour in the scene, before it was first dimmed.
  std::optional<engine::Color> wordButtonColor_;
  // The day's random numbers while a daily run is in play.
  std::optional<engine::SeededRandom> dailyRandom_;
};

}  // namespace game
