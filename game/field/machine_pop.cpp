/*
 * Drives a run from the menu through launching, judging and paying boxes to its end, and back to
 * the menu. Play starts by setting `playNow` and reloading the scene; onStart then reads that
 * value and either stays in the menu or starts the launch timers. Each launched tile calls back to
 * pay its box and have the count checked, and a count of 0 ends the run. Whether `dailyRandom_`
 * holds a value decides, throughout the scene, between the daily run's boxes and records and the
 * player's own.
 */
#include "game/field/machine_pop.h"

#include <string>

#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/platform/app_services.h"
#include "engine/platform/game_services.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/daily/daily_challenge.h"
#include "game/field/field_effects.h"
#include "game/services/test_gpg_menu.h"
#include "game/settings.h"
#include "game/state/keys.h"
#include "game/state/number_text.h"
#include "game/state/run_record.h"
#include "game/state/run_summary.h"
#include "game/words/lower_case.h"
#include "game/words/word_list_dictionary.h"

namespace game {

namespace {

// The label must be set, as it is used unchecked; callers test the optional ones first.
void setLabel(const engine::Ref& label, std::string_view prefix, std::int32_t value) {
  label->require<engine::Text>().setText(std::string(prefix) + grouped(value));
}

// What the menu says when a press could do nothing: the rule, then the button that leads on.
constexpr std::string_view kNoBoxesBuy = "No boxes left - BUY 100 boxes for 3 coins";
constexpr std::string_view kNoBoxesNoCoins =
    "No boxes left and too few coins - WATCH AN AD for 7 coins";
constexpr std::string_view kNotEnoughCoins = "Not enough coins - WATCH AN AD for 7 coins";

}  // namespace

// Runs on every scene load, so it serves both the menu and play; everything after the `playNow`
// test is for play only.
void MachinePop::onStart() {
  engine::Store& store = world().store();
  // Any value but 1 counts as a first run. resetGame wipes this flag with the rest of the store,
  // so the reload after it hands out the 100 boxes and 10 coins again.
  if (store.getInt(keys::kFirstTime) != 1) {
    store.setInt(keys::kBox, 100);
    store.setInt(keys::kCoins, 10);
    store.setInt(keys::kFirstTime, 1);
  }
  DailyChallenge daily(store);
  // A daily run the game ended in the middle of (killed, closed) is over: it never counts.
  if (playNow != 1) daily.abandon();
  showCoins();
  if (playNow != 1) return;
  // Seeding from the day gives the same sequence each time that day's run starts. Filling
  // `dailyRandom_` also marks this scene as a daily run for the other methods.
  if (daily.active()) dailyRandom_.emplace(DailyChallenge::seedOf(daily.day().value_or(0)));
  Boxestext->setActive(true);
  // The play screen's count shows the boxes from the first frame of play, in the words the box
  // check writes; it would otherwise read "Boxes: 0" until the first tile pays its box.
  setLabel(boxesLeft, "Boxes: ", daily.active() ? daily.boxes() : store.getInt(keys::kBox));
  playMenu->setActive(false);
  // `BoxesExist` is the first timer's interval. At its default of 3, Pop fires at 3, 6, 9 and 12
  // and PopTwo at 4, 8 and 12, so at 12 two tiles launch together.
  world().scheduler().repeat(*this, BoxesExist, BoxesExist, [this] { Pop(); });
  world().scheduler().repeat(*this, 4, 4, [this] { PopTwo(); });
}

engine::Random& MachinePop::launchRandom() {
  if (dailyRandom_) return *dailyRandom_;
  return world().random();
}

// Draws the side, then a push only when the side is beyond 2 either way; the tile draws its letter
// from the same numbers when it starts. Changing the number or order of these draws changes every
// later tile of a daily run.
void MachinePop::launch(const engine::Ref& templ, std::int32_t& side, std::int32_t& push) {
  engine::Random& random = launchRandom();
  side = random.range(-7, 7);
  // Checked before the tile is created, so a bad slot leaves no stray tile behind.
  if (letteradder < 0 || static_cast<std::size_t>(letteradder) >= Letterz.size())
    throw engine::Fault("Letterz has no slot " + std::to_string(letteradder));
  engine::Object& tile = world().instantiate(*templ, {static_cast<float>(side), -10, 0},
                                             engine::Quat::euler(0, 0, 180));
  Letterz[static_cast<std::size_t>(letteradder)] = tile;
  tile.setParent(&*letterObject, true);
  // Tiles launched off to one side are pushed back toward the middle.
  if (side > 2)
    push = random.range(-7, -2);
  else if (side < -2)
    push = random.range(2, 7);
  else
    push = 0;
  // A side of 5 gets a push from -7 to -3, a side of -4 one from 2 to 6, and sides from -2 to 2 go
  // straight up.
  tile.require<engine::Body>().addImpulse({static_cast<float>(push), 17, 0});
  // The slots cycle 0, 1, 2, 0 and are shared by both launchers, so `Letterz` needs at least three
  // entries; a fourth tile takes over the first one's slot.
  letteradder = letteradder + 1 == 3 ? 0 : letteradder + 1;
}

void MachinePop::Pop() {
  launch(letterBox, randomSide, randomSideForce);
}

void MachinePop::PopTwo() {
  launch(letterBoxTwo, randomSide2, randomSideForce2);
}

// Judges the word on the label, records the result, empties the label and tells the effects. The
// judge gets the lower-case word, while the record and the effects also get the letters as cut.
void MachinePop::wordify() {
  auto& label = world().requireWithTag("Finish").require<engine::Text>();
  // The word label holds the letters as they were cut, in cut order.
  const std::string letters = label.getText();
  const std::string word = lowerCase(letters);
  auto& judge = object().require<WordListDictionary>();
  if (dailyRandom_) {
    judge.wordToCheck = word;
    const DailyJudgement judged = judge.checkDaily();
    // An empty word is still judged, but it is not recorded as a submission.
    if (!word.empty())
      RunRecord(world().store(), RunRecord::Kind::daily)
          .addSubmission(word, letters, judged.verdict, judged.points);
    label.setText("");
    if (FieldEffects* effects = FieldEffects::of(world()))
      effects->wordJudged(letters, judged.points);
    return;
  }
  // Counted before the check, because growth of this list is what shows that the word was new: 4
  // words before and 5 after shows the points, 4 and 4 shows 0.
  const std::size_t found = judge.foundWords().size();
  judge.wordToCheck = word;
  judge.check();
  recordJudgement(RunRecord(world().store(), RunRecord::Kind::field), judge, found, letters);
  label.setText("");
  if (FieldEffects* effects = FieldEffects::of(world()))
    effects->wordJudged(letters, judge.foundWords().size() > found ? judge.totalScore : 0);
}

void MachinePop::holdTakeBack() {
  takeBackHeld_ = world().time().now();
}

// A press at 10.0 let go at 10.7 lasted 0.7, at least kClearHoldSeconds, and clears the word; let
// go at 10.3 it removes one letter. A key that never called holdTakeBack finds -1 and also removes
// one letter.
void MachinePop::takeBack() {
  const bool held = takeBackHeld_ >= 0 && world().time().now() - takeBackHeld_ >= kClearHoldSeconds;
  // Forgotten at once, or a later key press would be measured from this old start and clear the
  // word.
  takeBackHeld_ = -1;
  if (held) return clearWord();
  auto& label = world().requireWithTag("Finish").require<engine::Text>();
  std::string letters = label.getText();
  // Also guards the subtraction below, which would wrap around for a size of 0.
  if (letters.empty()) return;
  // The last letter, whole: a letter of more than one byte goes at once.
  std::size_t end = letters.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(letters[end]) & 0xC0) == 0x80) --end;
  // In UTF-8, bytes of the form 10xxxxxx continue a character. For "Aé" (41 C3 A9) the loop steps
  // from A9 back to C3, and erasing from there leaves "A".
  letters.erase(end);
  label.setText(letters);
}

// Dropping the hold start makes a release that comes after this count as a short press.
void MachinePop::clearWord() {
  takeBackHeld_ = -1;
  world().requireWithTag("Finish").require<engine::Text>().setText("");
}

void MachinePop::onUpdate() {
  if (!wordButton) return;
  const bool empty = world().requireWithTag("Finish").require<engine::Text>().getText().empty();
  // `shownEmpty_` starts without a value, which equals neither true nor false, so the first update
  // always sets the colour; later ones act only on a change.
  if (shownEmpty_ == empty) return;
  shownEmpty_ = empty;
  // The button's own colour, dimmed: grey-washed and a little see-through.
  engine::Color& color = wordButton->require<engine::Image>().color;
  // Saved once, before any dimming, so each change starts from the scene's colour and the dimming
  // never builds up.
  if (!wordButtonColor_) wordButtonColor_ = color;
  color = *wordButtonColor_;
  if (empty) color = {color.r * 0.55f, color.g * 0.55f, color.b * 0.6f, color.a * 0.7f};
}

void MachinePop::payBox() {
  if (dailyRandom_)
    DailyChallenge(world().store()).payBox();
  else
    addSaturating(world().store(), keys::kBox, -1);
}

// Called by a tile right after payBox. It rewrites the count label and ends the run at 0.
void MachinePop::checkBox() {
  engine::Store& store = world().store();
  if (dailyRandom_) {
    DailyChallenge daily(store);
    setLabel(boxesLeft, "Boxes: ", daily.boxes());
    if (daily.boxes() == 0) endRun();
    return;
  }
  setLabel(boxesLeft, "Boxes: ", store.getInt(keys::kBox));
  // Only exactly 0 ends play: two tiles that pay in the same frame can leave -1 behind.
  if (store.getInt(keys::kBox) == 0) endRun();
}

void MachinePop::endRun() {
  // The pause panel can lead here with the time scale at 0, which has to be undone before another
  // scene runs.
  world().time().setTimeScale(1);
  engine::Store& store = world().store();
  if (playNow != 1) return reload();
  if (dailyRandom_) {
    // The day's card waits on the daily screen; a counted run goes to the day's board (a
    // server that replays runs ranks the replay instead).
    DailyChallenge daily(store);
    // Read while the run is still open, before end() closes it. A practice run is ended the same
    // way but not reported.
    const bool counted = !daily.practice();
    daily.end();
    if (counted) {
      const RunRecord::Figures f = RunRecord(store, RunRecord::Kind::daily).figures();
      world().services().games.reportDaily(DailyChallenge::dateText(daily.day().value_or(0)),
                                           f.points, f.words, f.best);
    }
    // `playNow` outlives the scene, so left at 1 it would make the launcher's next onStart begin
    // play instead of showing the menu.
    playNow = 0;
    world().loadScene("Daily");
    return;
  }
  RunRecord(store, RunRecord::Kind::field).end();
  playNow = 0;
  reload();
}

void MachinePop::leaveRun() {
  endRun();
}

void MachinePop::leaveRunForSettings() {
  endRun();
  // The last scene asked for is the one loaded: the settings, not the menu.
  world().loadScene("Settings");
}

// The hint is matched by address, so it must point to this object's own `buyHint` or `adHint`, not
// to a copy. Leaving it out hides both marks.
void MachinePop::tell(std::string_view message, const engine::Ref* hint) {
  if (menuMessage) menuMessage->require<engine::Text>().setText(std::string(message));
  for (const engine::Ref* mark : {&buyHint, &adHint})
    if (*mark) (*mark)->setActive(mark == hint);
}

// Reads all the figures from the store, so call it after changing them. Only the pause panel's
// label may be unset.
void MachinePop::showCoins() {
  engine::Store& store = world().store();
  setLabel(CoinAmountMenu, "Coins: ", store.getInt(keys::kCoins));
  if (CoinAmountPause) setLabel(CoinAmountPause, "Coins: ", store.getInt(keys::kCoins));
  setLabel(CoinAmountPlay, "Coins: ", store.getInt(keys::kCoins));
  setLabel(Score, "Your Score: ", store.getInt(keys::kBestScore));
  setLabel(BoxesAmountPlay, "Boxes: ", store.getInt(keys::kBox));
}

// The `playNow` value at this moment decides what the reloaded scene becomes: play at 1, else the
// menu.
void MachinePop::reload() {
  world().reloadScene();
}

void MachinePop::rategame() {
  world().services().app.openUrl(settings::kStorePageUrl);
}

// Erases the whole store, not just the coins and boxes.
void MachinePop::resetGame() {
  world().store().deleteAll();
  reload();
}

void MachinePop::QuitGame() {
  world().services().app.quit();
}

// Coins can be won during play, so the counts are refreshed as the panel comes up. A time scale of
// 0 stops game time, and so the hold measured for TAKE BACK.
void MachinePop::Pause() {
  setLabel(CoinAmountMenu, "Coins: ", world().store().getInt(keys::kCoins));
  if (CoinAmountPause) setLabel(CoinAmountPause, "Coins: ", world().store().getInt(keys::kCoins));
  world().time().setTimeScale(0);
}

void MachinePop::Resume() {
  world().time().setTimeScale(1);
}

void MachinePop::onFocusChanged(bool focused) {
  // A panel already showing means the game is paused. Without a panel nothing is paused here,
  // since there would be no RESUME to press.
  if (focused || playNow != 1 || !pausePanel || pausePanel->activeSelf()) return;
  Pause();
  pausePanel->setActive(true);
}

void MachinePop::AdtoCoin() {
  // The coins come later, when the player closes the advertisement.
  world().requireWithTag("interstitial").require<testGPGMenu>().showInterstitial();
  // Shows the count as it stands now, without the advertisement's coins.
  showCoins();
  tell("");
}

void MachinePop::BuyBoxes() {
  engine::Store& store = world().store();
  // Decided before the coins are taken: with exactly 3 the purchase leaves 0, and testing again
  // afterwards would show the refusal message for a purchase that went through.
  const bool bought = store.getInt(keys::kCoins) > 2;
  if (bought) {
    addSaturating(store, keys::kBox, 100);
    addSaturating(store, keys::kCoins, -3);
  }
  showCoins();
  if (bought)
    tell("");
  else
    tell(kNotEnoughCoins, &adHint);
}

void MachinePop::playGame() {
  world().time().setTimeScale(1);
  engine::Store& store = world().store();
  // A count of -1, left by two tiles paying together, is refused just like 0.
  if (store.getInt(keys::kBox) > 0) {
    RunRecord(store, RunRecord::Kind::field).begin();
    // Set before the reload, since the new scene's onStart reads it to start the timers.
    playNow = 1;
    reload();
    return;
  }
  if (store.getInt(keys::kCoins) > 2)
    tell(kNoBoxesBuy, &buyHint);
  else
    tell(kNoBoxesNoCoins, &adHint);
}

// Operations go through the virtual methods, so an override is what runs. `playNow` is not listed:
// it belongs to the whole game, not to one object.
void MachinePop::reflect(engine::Reflector& r) {
  r.field("letterBox", letterBox);
  r.field("letterBoxTwo", letterBoxTwo);
  r.field("letterObject", letterObject);
  r.field("Letterz", Letterz);
  r.field("CoinAmountMenu", CoinAmountMenu);
  r.field("CoinAmountPlay", CoinAmountPlay);
  r.field("Score", Score);
  r.field("BoxesAmountPlay", BoxesAmountPlay);
  r.field("BoxesExist", BoxesExist);
  r.field("letteradder", letteradder);
  r.field("randomSide", randomSide);
  r.field("randomSideForce", randomSideForce);
  r.field("randomSide2", randomSide2);
  r.field("randomSideForce2", randomSideForce2);
  r.field("playMenu", playMenu);
  r.field("Boxestext", Boxestext);
  r.field("boxesLeft", boxesLeft);
  r.field("pausePanel", pausePanel);
  r.field("wordButton", wordButton);
  r.field("CoinAmountPause", CoinAmountPause);
  r.field("menuMessage", menuMessage);
  r.field("buyHint", buyHint);
  r.field("adHint", adHint);
  r.operation("Pop", [this] { Pop(); });
  r.operation("PopTwo", [this] { PopTwo(); });
  r.operation("wordify", [this] { wordify(); });
  r.operation("rategame", [this] { rategame(); });
  r.operation("resetGame", [this] { resetGame(); });
  r.operation("reload", [this] { reload(); });
  r.operation("QuitGame", [this] { QuitGame(); });
  r.operation("Pause", [this] { Pause(); });
  r.operation("Resume", [this] { Resume(); });
  r.operation("showCoins", [this] { showCoins(); });
  r.operation("AdtoCoin", [this] { AdtoCoin(); });
  r.operation("BuyBoxes", [this] { BuyBoxes(); });
  r.operation("playGame", [this] { playGame(); });
  r.operation("checkBox", [this] { checkBox(); });
  r.operation("endRun", [this] { endRun(); });
  r.operation("leaveRun", [this] { leaveRun(); });
  r.operation("leaveRunForSettings", [this] { leaveRunForSettings(); });
  r.operation("payBox", [this] { payBox(); });
  r.operation("holdTakeBack", [this] { holdTakeBack(); });
  r.operation("takeBack", [this] { takeBack(); });
  r.operation("clearWord", [this] { clearWord(); });
}

}  // namespace game
