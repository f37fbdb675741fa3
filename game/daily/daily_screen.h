#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/platform/game_services.h"

namespace game {

// The daily challenge's screen (the scene "Daily"), reached by DAILY from both menus: the
// day's date, whether today's counted run is still to play (PLAY) or was played (PRACTICE),
// the player's streak of days, the board of the day (the player's own days on the local
// profile), and after a daily run the result card with SHARE, which copies a short text to
// the clipboard.
class DailyScreen : public engine::Cloneable<DailyScreen> {
 public:
  static constexpr std::string_view kTypeName = "DailyScreen";

  // Objects carrying an engine::Text.
  engine::Ref date;
  engine::Ref status;
  engine::Ref streak;
  engine::Ref board;
  engine::Ref playLabel;
  // The result card, its text and its SHARE button's label.
  engine::Ref card;
  engine::Ref cardText;
  engine::Ref shareLabel;

  void onStart() override;

  // Starts the day's run on the slicing field (practice once the day has counted).
  virtual void play();
  // Copies the card's text to the clipboard and says so on the button.
  virtual void share();
  virtual void closeCard();
  virtual void back();

  void reflect(engine::Reflector& r) override;

  // What the card says about the last daily run.
  std::string cardLines() const;
  // What SHARE copies.
  std::string shareText() const;
  // The day's board from the game services, and the player's rank on it.
  void showBoard(const engine::GameServices::DailyBoard& board);
  static std::string boardLines(const engine::GameServices::DailyBoard& board);
};

}  // namespace game
