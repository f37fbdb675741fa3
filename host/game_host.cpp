#include "host/game_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/physics/physics.h"
#include "engine/render/draw_list.h"
#include "engine/systems/engine_components.h"
#include "engine/systems/standard_world.h"
#include "game/daily/daily_challenge.h"
#include "game/register.h"
#include "game/state/player_settings.h"

namespace host {

namespace {

// A frame's length as runs keep it, which is also the length the game is given, so that a
// replay steps exactly the same clock: whole microseconds from a millisecond to the longest
// frame, or 0 for the fixed frame of headless runs.
std::uint32_t microsOf(double realDelta) {
  if (std::fabs(realDelta - engine::Time::kFixedFrame) < 5e-7) return 0;
  // A delta of 0.0004 s is raised to 0.001 and kept as 1000, so an ordinary frame can't come out
  // as 0, the value reserved for the fixed frame.
  const double capped = std::clamp(realDelta, 0.001, engine::Time::kMaxFrame);
  return static_cast<std::uint32_t>(std::llround(capped * 1e6));
}

RunEvent event(RunEvent::Kind kind) {
  RunEvent e;
  e.kind = kind;
  return e;
}

RunEvent at(RunEvent::Kind kind, engine::Vec2 position) {
  RunEvent e = event(kind);
  e.position = position;
  return e;
}

}  // namespace

GameHost::GameHost(engine::Platform platform, HostSettings settings)
    : platform_(platform),
      random_(settings.seed),
      overlays_{&platform_.ads, &platform_.games},
      clock_(std::move(settings.clock)) {
  engine::registerEngineComponents(registry_);
  game::registerGame(registry_);
  // Each host starts from a new process's values: play not requested, the advertising
  // counter at 0.
  game::resetProcessWideState();
  world_ = engine::makeWorld(engine::Services{platform_.log, platform_.store, platform_.resources,
                                              random_, platform_.app, platform_.games,
                                              platform_.ads, registry_, platform_.mainQueue});
  world_->setScreenSize(settings.screen);
  world_->setSafeArea(settings.safeArea);
  world_->setSceneLoadWatch([this](const std::string& scene) { sceneLoading(scene); });
  platform_.games.setProgressAccess(
      {[this] { return digestText(digestOf(platform_.store.allValues())); },
       [this](engine::StoreValues values, std::string notice) {
         adoptProgress(std::move(values), std::move(notice));
       },
       [this](std::function<void(engine::StoreValues)> take) { offerBaseline(std::move(take)); }});
  recordRuns([this](RunLog run) {
    engine::GameServices::RunUpload upload;
    upload.startDigest = digestText(run.start.valuesDigest);
    upload.endDigest = digestText(run.claim.valuesDigest);
    upload.run = run.encode();
    platform_.games.reportRun(std::move(upload));
  });
}

// The world goes first: its objects' disable steps may still use the platform.
GameHost::~GameHost() {
  world_.reset();
}

void GameHost::readDay() {
  // restoreRunStart pins the day, so a replay keeps its run's day at every later scene load,
  // whatever the clock says.
  if (dayPinned_) return;
  const std::int64_t seconds = clock_ ? clock_()
                                      : std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count();
  world_->setUtcDay(game::DailyChallenge::dayAt(seconds * 1000));
}

void GameHost::start(const std::string& scene) {
  firstScene_ = scene;
  readDay();
  // Without a handler the kept run is dropped below unsent, since runEnded would have nothing to
  // call.
  if (leftOver_ && runFinished_) {
    // The game ended without finishing this run; the store holds the values it made up to its
    // last commit, which is where the kept run ends too.
    platform_.log.write("Runs: the run the game was playing when it last ended is handed over");
    const engine::StoreValues& values = platform_.store.allValues();
    runEnded(std::move(*leftOver_), values, digestOf(values));
  }
  leftOver_.reset();
  // The digest is taken before the scene loads, so changes the scene makes to the store while
  // loading count as part of this run.
  if (runFinished_) recorder_.begin(runStart(scene, true, digestOf(platform_.store.allValues())));
  world_->loadSceneNow(scene);
}

bool GameHost::step(double realDelta) {
  ++frames_;
  const std::uint32_t micros = microsOf(realDelta);
  // The game gets the rounded length back from the recorded number, not the measured one, so that
  // recording and replay add up the same time.
  realDelta = frameSeconds(micros);
  platform_.ads.tick(realDelta);
  platform_.games.tick(realDelta);
  recorder_.frameBegins(micros);
  bool ran = false;
  // Checked after both ticks and before the frame, so a cover that goes away during its tick lets
  // the game run in this same step.
  if (covering() != nullptr) {
    // The game stands still under the advertisement or the game services' screen, as an app
    // covered by another on a phone; only their events arrive.
    world_->runServiceCallbacks();
    world_->commitStore();
  } else {
    world_->frame(realDelta);
    ran = true;
  }
  recorder_.frameEnds();
  // A run that begins during a later frame starts from the pointer as it stood here; events fed
  // since then are not part of this snapshot.
  pointerAfterFrame_ = world_->input().position();
  downAfterFrame_ = world_->input().down();
  return ran;
}

// --- runs ----------------------------------------------------------------------------------

void GameHost::recordRuns(std::function<void(RunLog)> finished) {
  runFinished_ = std::move(finished);
}

RunStart GameHost::runStart(const std::string& scene, bool sessionStart,
                            std::uint64_t digest) const {
  RunStart s;
  s.scene = scene;
  s.firstScene = sessionStart ? scene : firstScene_;
  s.sessionStart = sessionStart;
  s.random = random_.state();
  s.time = world_->time().now();
  s.frameCount = world_->time().frameCount();
  s.timeScale = world_->time().timeScale();
  s.physicsLeftover = world_->physics().leftover();
  s.pointer = pointerAfterFrame_;
  s.pointerDown = downAfterFrame_;
  const game::ProcessWideState figures = game::processWideState();
  s.playNow = figures.playNow;
  s.adNumber = figures.adNumber;
  s.screen = world_->screenSize();
  s.safeArea = world_->safeArea();
  s.keyboardUsed = world_->input().keyboardUsed();
  s.canQuit = platform_.app.canQuit();
  s.canVibrate = platform_.app.canVibrate();
  s.utcDay = world_->utcDay();
  s.valuesDigest = digest;
  return s;
}

bool GameHost::restoreRunStart(const RunStart& start) {
  if (!random_.restore(start.random)) return false;
  world_->time().restore(start.time, static_cast<long>(start.frameCount), start.timeScale);
  world_->input().restorePointer(start.pointer, start.pointerDown);
  world_->input().restoreKeyboardUsed(start.keyboardUsed);
  world_->physics().restoreLeftover(start.physicsLeftover);
  pointerAfterFrame_ = start.pointer;
  downAfterFrame_ = start.pointerDown;
  game::restoreProcessWideState({start.playNow, start.adNumber});
  world_->setScreenSize(start.screen);
  world_->setSafeArea(start.safeArea);
  world_->setUtcDay(start.utcDay);
  dayPinned_ = true;
  return true;
}

// Order matters here: the old run must be closed on the values it produced before adopted ones
// overwrite them, and the new run must begin after that, so that its start digest describes what
// the scene will read.
void GameHost::sceneLoading(const std::string& scene) {
  std::optional<std::uint64_t> digest;
  if (recorder_.running()) {
    const engine::StoreValues& values = platform_.store.allValues();
    // One digest serves as the end of the old run and the start of the new one, which makes
    // consecutive runs join without a gap.
    digest = digestOf(values);
    RunLog run = recorder_.finish({});
    // Adopted values supersede the run that ends here.
    if (!adopting_) runEnded(std::move(run), values, *digest);
  }
  if (adopting_) {
    replaceValues(platform_.store, *adopting_);
    adopting_.reset();
    baselineWanted_ = nullptr;  // the server has progress to give, so it takes no baseline
    platform_.log.notice(adoptNotice_);
    // The digest was taken before the values were replaced, so it has to be computed again for the
    // new run.
    digest.reset();
  }
  readDay();
  if (runFinished_)
    recorder_.begin(
        runStart(scene, false, digest ? *digest : digestOf(platform_.store.allValues())));
}

// Requires a handler whenever the digest has changed and no baseline is wanted. The claim is made
// from the values passed in, so the caller must pass the digest of those same values.
void GameHost::runEnded(RunLog run, const engine::StoreValues& values, std::uint64_t digest) {
  run.claim = claimOf(values);
  run.claim.valuesDigest = digest;
  if (baselineWanted_) {
    // A waiting baseline takes the place of the run: the values already contain its outcome, so
    // the run itself is not handed over. The callback is cleared before it is called, so a request
    // made from inside it is kept.
    std::exchange(baselineWanted_, nullptr)(values);
    return;
  }
  // A run that left the values as it found them is dropped.
  if (digest != run.start.valuesDigest) runFinished_(std::move(run));
}

void GameHost::finishRuns() {
  if (!recorder_.running()) return;
  const engine::StoreValues& values = platform_.store.allValues();
  runEnded(recorder_.finish({}), values, digestOf(values));
  // Cleared only after runEnded has used it; from here on scene loads begin no further runs.
  runFinished_ = nullptr;
  // The run handed over and the run kept in the file go in one commit, so a run is never
  // handed over twice.
  world_->commitStore();
}

void GameHost::offerBaseline(std::function<void(engine::StoreValues)> take) {
  const engine::StoreValues& values = platform_.store.allValues();
  // With no run going, or one that has changed nothing so far, the current values already match a
  // run's start and can be given at once. Otherwise the request waits for runEnded, because a
  // baseline taken mid-run would match neither end of it.
  if (!recorder_.running() || digestOf(values) == recorder_.start().valuesDigest) {
    baselineWanted_ = nullptr;
    take(values);
    return;
  }
  baselineWanted_ = std::move(take);
}

void GameHost::adoptProgress(engine::StoreValues values, std::string notice) {
  // Held until sceneLoading puts them in the store, so a running scene never has its values
  // swapped underneath it. A second call before then replaces the first.
  adopting_ = std::move(values);
  adoptNotice_ = std::move(notice);
  // No reload is forced while playNow is 1 or a load is already pending; the values then go in at
  // the next scene load.
  if (game::processWideState().playNow != 1 && !world_->sceneLoadPending()) world_->reloadScene();
}

engine::DrawList GameHost::drawList() {
  return engine::buildDrawList(
      *world_,
      [this](engine::DrawList& list) {
        // Later overlays are drawn over earlier ones, which is why covering() searches from the
        // back.
        for (const engine::Overlay* overlay : overlays_) overlay->appendOverlay(list);
        appendNotices(list);
      },
      &textures_);
}

// The notice card, over everything: progress that is not being saved while that lasts, then
// the last few notices of the log, newest first (NoticeBoard).
void GameHost::appendNotices(engine::DrawList& list) {
  std::optional<std::string> notSaving;
  if (world_->savingFails())
    notSaving = "Your progress is not being saved: " + world_->savingProblem();
  notices_.update(platform_.log.notices(), std::move(notSaving));
  notices_.append(list, *world_);
}

void GameHost::setScreenSize(engine::Vec2 size) {
  // An unchanged size is neither recorded nor passed on, so it may be reported every frame.
  if (size.x == world_->screenSize().x && size.y == world_->screenSize().y) return;
  feed(at(RunEvent::Kind::ScreenSize, size));
  world_->setScreenSize(size);
}

void GameHost::setSafeArea(engine::Insets insets) {
  if (insets == world_->safeArea()) return;
  RunEvent e = event(RunEvent::Kind::SafeArea);
  e.insets = insets;
  feed(e);
  world_->setSafeArea(insets);
}

void GameHost::focusChanged(bool focused) {
  RunEvent e = event(RunEvent::Kind::Focus);
  e.flag = focused;
  feed(std::move(e));
  world_->noticeFocus(focused);
}

void GameHost::fullScreenChanged(bool fullScreen) {
  RunEvent e = event(RunEvent::Kind::FullScreen);
  e.flag = fullScreen;
  feed(std::move(e));
  game::PlayerSettings settings = game::PlayerSettings::read(platform_.store);
  // The event is recorded either way, but the settings are written only when the state differs
  // from the stored one.
  if (settings.fullScreen == fullScreen) return;
  settings.fullScreen = fullScreen;
  settings.write(platform_.store);
}

engine::OutputSettings GameHost::outputSettings() const {
  const game::PlayerSettings settings = game::PlayerSettings::read(platform_.store);
  return {static_cast<float>(settings.volume) / 100.0f, settings.muted, settings.fullScreen,
          settings.vibration};
}

engine::Overlay* GameHost::covering() const {
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if ((*it)->covers()) return *it;
  return nullptr;
}

void GameHost::pointerDown(engine::Vec2 screen) {
  // A tap that closes the notice card is the host's alone: the game never hears of it.
  // A press that began on the card and never came up (a touch the system cancelled) ends here.
  closingNotice_ = notices_.press(screen);
  if (closingNotice_) return;
  feed(at(RunEvent::Kind::Down, screen));
  if (engine::Overlay* overlay = covering()) {
    overlay->pressOverlay(screen, world_->screenSize());
    return;
  }
  world_->input().pointerDown(screen);
}

void GameHost::pointerMove(engine::Vec2 screen) {
  if (closingNotice_) return;
  feed(at(RunEvent::Kind::Move, screen));
  world_->input().pointerMove(screen);
}

void GameHost::pointerUp(engine::Vec2 screen) {
  if (std::exchange(closingNotice_, false)) return;
  feed(at(RunEvent::Kind::Up, screen));
  world_->input().pointerUp(screen);
}

void GameHost::keyPressed(engine::Input::Key key) {
  RunEvent e = event(RunEvent::Kind::Key);
  e.key = key;
  feed(std::move(e));
  if (engine::Overlay* overlay = covering()) {
    // Under a cover Escape goes to the overlay and other keys are swallowed.
    if (key == engine::Input::Key::Escape) overlay->back();
    return;
  }
  world_->input().keyPressed(key);
}

void GameHost::typed(std::string_view text) {
  RunEvent e = event(RunEvent::Kind::Type);
  // The view is copied because the recorded event may outlive the caller's text.
  e.text = std::string(text);
  feed(std::move(e));
  if (covering()) return;
  world_->input().typed(text);
}

void GameHost::scrolled(float notches) {
  RunEvent e = event(RunEvent::Kind::Scroll);
  e.notches = notches;
  feed(std::move(e));
  if (covering()) return;
  world_->input().scrolled(notches);
}

}  // namespace host
