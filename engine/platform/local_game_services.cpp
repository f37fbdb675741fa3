/*
 * Serves the game-services calls from records kept on this machine. Reports pass only while signed
 * in, whereas the screens can be opened either way. The open screen is held as a kind and a
 * leaderboard id, and its rows are read from the records each time it is drawn or listed, so a
 * score reported meanwhile appears at the next draw. Completions go through the main-thread queue.
 */
#include "engine/platform/local_game_services.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "engine/core/number_text.h"
#include "engine/store/data_dir.h"

namespace engine {

namespace {

// The local date of a time in seconds since 1970: "2026-12-24".
std::string dateOf(std::int64_t seconds) {
  return localTimeText(seconds, TimeShown::Date);
}

}  // namespace

LocalGameServices::LocalGameServices(MainQueue& queue, Log& log, ServiceRecords& records,
                                     Options options)
    : queue_(queue), log_(log), records_(records), options_(std::move(options)) {
  signedIn_ = options_.startSignedIn && !options_.signInFails;
}

std::string LocalGameServices::systemUserName() {
  // An empty USER counts as unset.
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked. The
  // name points into `buffer`, and returning it as a string copies it in time. An entry too long
  // for the buffer ends in "Player".
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && *found->pw_name != '\0')
    return found->pw_name;
  return "Player";
}

std::int64_t LocalGameServices::now() const {
  if (options_.clock) return options_.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The queued call holds only the callback and the result, nothing of this client. Without a
// callback nothing is queued.
void LocalGameServices::complete(Done done, bool success) {
  if (done) queue_.post([done = std::move(done), success] { done(success); });
}

void LocalGameServices::signIn(Done done) {
  // The outcome is fixed here, but signedIn_ changes only when the queue runs: a report made in
  // between is still judged by the old state. A failing sign-in also signs out a profile that was
  // signed in.
  const bool ok = !options_.signInFails;
  queue_.post([this, ok, done = std::move(done)] {
    signedIn_ = ok;
    if (done) done(ok);
  });
}

void LocalGameServices::reportScore(std::int64_t score, std::string_view leaderboard, Done done) {
  if (!signedIn_) return complete(std::move(done), false);
  try {
    // Recorded before the completion is queued, so the callback already finds the new score in the
    // records.
    records_.reportScore(leaderboard, options_.player, score, now());
  } catch (const StoreError& error) {
    log_.write(std::string("Game services: ") + error.what());
  }
  complete(std::move(done), true);
}

void LocalGameServices::reportProgress(std::string_view achievement, double progress, Done done) {
  if (!signedIn_) return complete(std::move(done), false);
  try {
    // Progress of 99.9 records nothing, yet still completes with success.
    if (progress >= 100.0) records_.unlock(achievement, options_.player, now());
  } catch (const StoreError& error) {
    log_.write(std::string("Game services: ") + error.what());
  }
  complete(std::move(done), true);
}

void LocalGameServices::showLeaderboard(std::string_view leaderboard) {
  shownBoard_ = std::string(leaderboard);
  screen_ = Screen::Leaderboard;
}

void LocalGameServices::showAchievements() {
  screen_ = Screen::Achievements;
}

std::string LocalGameServices::title(Screen screen, std::string_view board) const {
  if (screen == Screen::Achievements) return "ACHIEVEMENTS";
  // A leaderboard missing from the options is still shown, with its id in the title.
  for (const Board& b : options_.leaderboards)
    if (b.id == board) return b.title;
  return "LEADERBOARD " + std::string(board);
}

std::string LocalGameServices::status() const {
  return signedIn_ ? "Signed in as " + options_.player : "Not signed in";
}

std::vector<LocalGameServices::Row> LocalGameServices::rows(Screen screen,
                                                            std::string_view board) const {
  std::vector<Row> out;
  if (screen == Screen::Leaderboard) {
    const auto scores = records_.scores(board);
    for (std::size_t i = 0; i < scores.size(); ++i) {
      const bool mine = scores[i].player == options_.player;
      // Skips instead of stopping, since the player's own row may come later. With 15 scores and
      // the player 13th, the rows are 1 to 10 and then "13.", as the number comes from the
      // position in the full list.
      if (i >= kRowsShown && !mine) continue;
      out.push_back({{grouped(static_cast<std::int64_t>(i) + 1) + ".", scores[i].player,
                      grouped(scores[i].score), dateOf(scores[i].reportedAt)},
                     mine});
    }
    if (out.empty()) out.push_back({{"No scores yet"}});
  } else if (screen == Screen::Achievements) {
    for (const Achievement& a : options_.achievements) {
      // Looked up for the current player, so after setPlayer() the screen shows the new name's
      // unlocks.
      const auto at = records_.unlockedAt(a.id, options_.player);
      out.push_back(
          {{a.name, a.needs, at ? "unlocked " + dateOf(*at) : "locked"}, false, at.has_value()});
    }
  }
  return out;
}

ServicesScreen LocalGameServices::shownScreen() const {
  ServicesScreen shown;
  // With no screen open this falls to the leaderboard kind, for which rows() returns nothing;
  // screenLines() and appendOverlay() test for None before coming here.
  shown.kind = screen_ == Screen::Achievements ? ServicesScreen::Kind::Achievements
                                               : ServicesScreen::Kind::Leaderboard;
  shown.title = title(screen_, shownBoard_);
  shown.status = status();
  shown.rows = rows(screen_, shownBoard_);
  shown.panelTexture = options_.panelTexture;
  shown.buttonTexture = options_.buttonTexture;
  return shown;
}

std::vector<std::string> LocalGameServices::screenLines() const {
  if (screen_ == Screen::None) return {};
  return shownScreen().lines();
}

ScreenRect LocalGameServices::closeButton(Vec2 size) {
  return ServicesScreen::closeButton(size);
}

bool LocalGameServices::pressOverlay(Vec2 point, Vec2 size) {
  if (screen_ == Screen::None) return false;
  // The press that closes the screen is reported as taken too.
  if (closeButton(size).contains(point)) closeScreen();
  return true;
}

void LocalGameServices::appendOverlay(DrawList& list) const {
  if (screen_ != Screen::None) shownScreen().append(list);
}

}  // namespace engine
