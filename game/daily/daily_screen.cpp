/*
 * Fills the daily screen's labels from the store when the scene starts, then asks the game
 * services for today's board and writes over the local text if an answer arrives. Nothing is
 * cached between calls: cardLines and shareText make fresh DailyChallenge and RunRecord readers
 * over the store, so they describe the last daily run as it stands there. Play hands over to the
 * slicing field through the store and MachinePop::playNow, and both must be set before the scene
 * is loaded.
 */
#include "game/daily/daily_screen.h"

#include "engine/core/world.h"
#include "engine/platform/app_services.h"
#include "engine/platform/game_services.h"
#include "engine/ui/text.h"
#include "game/daily/daily_challenge.h"
#include "game/field/machine_pop.h"
#include "game/state/number_text.h"
#include "game/state/run_record.h"
#include "game/words/lower_case.h"

namespace game {

namespace {

// A cap on listed rows, not on calendar days: ten played days may reach back months.
constexpr int kBoardDays = 10;

void setText(const engine::Ref& holder, const std::string& text) {
  holder->require<engine::Text>().setText(text);
}

}  // namespace

void DailyScreen::onStart() {
  engine::Store& store = world().store();
  const DailyChallenge daily(store);
  const std::int64_t today = world().utcDay();
  setText(date, "DAILY " + DailyChallenge::dateText(today));
  const auto todays = daily.pointsOf(today);
  setText(status, todays ? "Today's run: " + grouped(*todays) + " points"
                         : "Today's run is waiting: " + std::to_string(DailyChallenge::kBoxes) +
                               " boxes, the same tiles for everyone");
  setText(playLabel, todays ? "PRACTICE" : "PLAY");
  const std::int32_t days = daily.streak(today);
  setText(streak, "Streak: " + std::to_string(days) + (days == 1 ? " day" : " days"));

  std::string lines = "Your days\n";
  int shown = 0;
  const std::vector<DailyChallenge::PlayedDay> played = daily.playedDays();
  // playedDays gives the oldest first, so the walk runs backwards and stops at the cap. With today
  // at 20000, days 19635 to 20000 pass, 366 in all; a day later than today is skipped without
  // using up a row.
  for (auto it = played.rbegin(); it != played.rend() && shown < kBoardDays; ++it) {
    // The last year's, newest first.
    if (it->day > today || it->day <= today - 366) continue;
    lines += DailyChallenge::dateText(it->day) + "   " + grouped(it->points) + "\n";
    ++shown;
  }
  if (shown == 0) lines += "none yet\n";
  setText(board, lines);

  const bool ended = RunRecord(store, RunRecord::Kind::daily).ended();
  card->setActive(ended);
  if (ended) {
    setText(cardText, cardLines());
    setText(shareLabel, "SHARE");
  }

  // Online, the day's board replaces the player's own days once it is read (the screen may be
  // gone by then).
  engine::Ref self = object();
  world().services().games.fetchDaily(DailyChallenge::dateText(today),
                                      [self](engine::GameServices::DailyBoard b) {
                                        // The lambda holds a Ref instead of `this`, so the object
                                        // and its DailyScreen are both looked up again before use.
                                        if (engine::Object* o = self.get())
                                          if (auto* screen = o->get<DailyScreen>())
                                            screen->showBoard(b);
                                      });
}

std::string DailyScreen::boardLines(const engine::GameServices::DailyBoard& b) {
  std::string lines =
      "Today's top " + std::to_string(b.top.size()) + " of " + grouped(b.total) + "\n";
  for (const auto& row : b.top)
    lines += grouped(row.rank) + ". " + row.name + "   " + grouped(row.score) + "\n";
  if (b.top.empty()) lines += "nobody yet\n";
  if (b.me) lines += "\nYou: rank " + grouped(b.me->rank) + " of " + grouped(b.total);
  return lines;
}

void DailyScreen::showBoard(const engine::GameServices::DailyBoard& b) {
  setText(board, boardLines(b));
  if (b.me) {
    setText(status, "Today's run: " + grouped(b.me->score) + " points, rank " +
                        grouped(b.me->rank) + " of " + grouped(b.total));
    // The card's text is rebuilt from cardLines rather than extended, so a second answer cannot
    // add the rank line twice; a closed card is left alone.
    if (card->activeSelf())
      setText(cardText, cardLines() + "\nrank " + grouped(b.me->rank) + " of " + grouped(b.total));
  }
}

std::string DailyScreen::cardLines() const {
  engine::Store& store = world().store();
  const DailyChallenge daily(store);
  const RunRecord::Figures f = RunRecord(store, RunRecord::Kind::daily).figures();
  // The run's own day comes first, so a run begun before UTC midnight keeps its date; the current
  // day stands in when the store holds none.
  std::string text = DailyChallenge::dateText(daily.day().value_or(world().utcDay()));
  if (daily.practice()) text += " (practice)";
  text += "\n" + grouped(f.words) + (f.words == 1 ? " word, " : " words, ") + grouped(f.points) +
          " points";
  if (!f.best.empty()) text += "\nlongest " + upperCase(f.best);
  std::string words;
  for (const std::string& w : daily.words()) words += (words.empty() ? "" : ", ") + w;
  if (!words.empty()) text += "\n" + words;
  return text;
}

std::string DailyScreen::shareText() const {
  engine::Store& store = world().store();
  const DailyChallenge daily(store);
  const RunRecord::Figures f = RunRecord(store, RunRecord::Kind::daily).figures();
  return dailyShareText(DailyChallenge::dateText(daily.day().value_or(world().utcDay())), f.words,
                        f.points, f.best, world().services().app.pageAddress());
}

void DailyScreen::play() {
  // The run must be in the store before the scene loads, and playNow must be 1: with another value
  // MachinePop::onStart would abandon the run just begun.
  DailyChallenge(world().store()).begin(world().utcDay());
  MachinePop::playNow = 1;
  world().loadScene("Start");
}

void DailyScreen::share() {
  const bool copied = world().services().app.copyText(shareText());
  // The label keeps this text until onStart writes SHARE again.
  setText(shareLabel, copied ? "COPIED" : "NO CLIPBOARD");
}

void DailyScreen::closeCard() {
  // Hiding the object is not enough, because onStart decides from the stored record whether the
  // card shows.
  RunRecord(world().store(), RunRecord::Kind::daily).dismiss();
  card->setActive(false);
}

void DailyScreen::back() {
  world().loadScene("Intro");
}

void DailyScreen::reflect(engine::Reflector& r) {
  r.field("date", date);
  r.field("status", status);
  r.field("streak", streak);
  r.field("board", board);
  r.field("playLabel", playLabel);
  r.field("card", card);
  r.field("cardText", cardText);
  r.field("shareLabel", shareLabel);
  r.operation("play", [this] { play(); });
  r.operation("share", [this] { share(); });
  r.operation("closeCard", [this] { closeCard(); });
  r.operation("back", [this] { back(); });
}

}  // namespace game
