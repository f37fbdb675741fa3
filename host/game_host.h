#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/platform/client.h"
#include "engine/platform/platform.h"
#include "engine/render/art.h"
#include "host/notice_board.h"
#include "host/run_log.h"
#include "host/run_recorder.h"

namespace host {

// What the game itself needs to start, whatever platform it runs on.
struct HostSettings {
  std::uint64_t seed = 1;  // of the engine's random numbers
  engine::Vec2 screen{540, 960};
  engine::Insets safeArea;  // of the screen: pixels in from each edge the controls keep
  // Seconds since 1970 (UTC): the game's date comes from it, read at every scene load. Unset:
  // the system's clock.
  std::function<std::int64_t()> clock;
};

// The game, for every front end: the registry of every class a scene may name, the seeded
// random numbers and one world on the platform it is handed. It takes the player's input,
// runs a frame and hands out what the frame looks like and sounds like, so that the window,
// headless runs, scenarios, replays, benchmarks and a web page all run the same code and
// differ only in the platform.
//
// A caller may add classes to registry() and texts to the platform's resources before start()
// loads the first scene.
class GameHost : public engine::Client {
 public:
  GameHost(engine::Platform platform, HostSettings settings);
  ~GameHost() override;
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  // Loads the first scene now. Throws engine::SceneError for a missing or broken scene file,
  // leaving the world empty.
  void start(const std::string& scene);

  // One frame of the given real duration (headless runs use Time::kFixedFrame). Real time
  // passes for the advertising plugin first; while its interstitial or a screen of the game
  // services covers the screen the game stands still: the queued callbacks run and the store
  // commits, but no game frame runs.
  // Returns whether a game frame ran.
  bool step(double realDelta = engine::Time::kFixedFrame) override;
  // The frame as it is now: the world's items, the advertising plugin's overlay and then the
  // game services' screen on top, then the player's notices on a card clear of every control
  // (while the store's commits fail, that the progress is not being saved; the last notices of
  // the log, such as a word list that cannot be read; a tap on it closes it, NoticeBoard), the
  // frames of the framed pictures applied, and the sounds the last frame started.
  engine::DrawList drawList() override;
  // The sizes and borders of the pictures the front end uploaded (engine::ArtSet::
  // textureTable), so that the draw list frames them; until it is given, nothing is framed.
  void setTextureTable(engine::TextureTable table) { textures_ = std::move(table); }
  void setScreenSize(engine::Vec2 size) override;
  void setSafeArea(engine::Insets insets) override;
  bool quitRequested() const override { return platform_.app.quitRequested(); }
  // Frames stepped so far, the standing-still ones included.
  std::int64_t frameCount() const { return frames_; }

  // The player's input, fed between frames. While a game services' screen shows, a press goes
  // to it and Escape closes it; else while the interstitial shows, a press goes to it (its
  // close control or the card) and Escape is the back key that closes it. Other keys are
  // dropped meanwhile; a move or release still reaches the game so that no press stays held.
  void pointerDown(engine::Vec2 screen) override;
  void pointerMove(engine::Vec2 screen) override;
  void pointerUp(engine::Vec2 screen) override;
  void keyPressed(engine::Input::Key key) override;
  // Typed characters, for a text field: dropped, as keys are, while a screen of the game
  // services or the interstitial covers the game.
  void typed(std::string_view text) override;
  // The window lost or got back the focus: handed to the world as a notice for its next frame
  // (the slicing field pauses itself on a loss; see Behaviour::onFocusChanged).
  void focusChanged(bool focused) override;
  // The front end went into or out of full screen itself (F11): that is the player's setting
  // from now on, kept in the store as the settings screen's button would keep it.
  void fullScreenChanged(bool fullScreen) override;
  // The player's settings as the store holds them now (game::PlayerSettings).
  engine::OutputSettings outputSettings() const override;
  // Dropped while a screen of the game services or the interstitial covers the game.
  void scrolled(float notches) override;

  // --- runs ---------------------------------------------------------------------------
  // What the game is fed is cut into runs at every frame that loads a scene (a run of the
  // slicing field ends with the scene's reload, the wheel's with the trip to another scene):
  // each run is the state the game stood in when its first frame began, the input fed and the
  // frames stepped, and the values the store ended with (host::RunLog). With a consumer set
  // (before start()), each run that changed the store's values is handed to it as it ends.
  // The host sets one itself that hands the runs to the game services (reportRun), which send
  // them where a server verifies them.
  void recordRuns(std::function<void(RunLog)> finished);
  // Ends the run being recorded as the program ends (QUIT, the window closed), handing it over
  // as above; nothing is recorded after it.
  void finishRuns();
  // The run the game was playing when it last ended without finishing it, found by a platform
  // that keeps the run being played (the desktop, in the store's file): handed over in start()
  // as if it had ended with the store's values. Before start().
  void handOverLeftOver(RunLog run) { leftOver_ = std::move(run); }
  // The run being recorded, for a platform that keeps it as it grows.
  const RunRecorder& runRecorder() const { return recorder_; }
  const NoticeBoard& notices() const { return notices_; }
  // Hands `take` the values a server may hold as the player's first progress, so that every
  // run after it starts from values the server knows: now, when the run being played has
  // changed nothing; else those the run ends with, at the next scene load, and that run is not
  // handed over (the values hold what it made). A second call before then replaces the first.
  void offerBaseline(std::function<void(engine::StoreValues)> take);
  // Takes `values` in place of the store's, at the next scene load (at once, by reloading the
  // scene, unless the slicing field is in play), and tells the player `notice`. The run that
  // ends there is superseded and not handed over.
  void adoptProgress(engine::StoreValues values, std::string notice);
  // What a replay sets before its first frame: the clock, the pointer, the random numbers and
  // the game's process-wide figures of `start`. False for a random state that cannot be read.
  bool restoreRunStart(const RunStart& start);

  engine::World& world() { return *world_; }
  const engine::Platform& platform() const { return platform_; }
  engine::Log& log() { return platform_.log; }
  engine::Store& store() { return platform_.store; }
  engine::Resources& resources() { return platform_.resources; }
  engine::AppServices& app() { return platform_.app; }
  engine::GameServices& games() { return platform_.games; }
  engine::AdPlugin& ads() { return platform_.ads; }
  engine::MainQueue& mainQueue() { return platform_.mainQueue; }
  engine::SeededRandom& random() { return random_; }
  engine::Registry& registry() { return registry_; }

 private:
  void appendNotices(engine::DrawList& list);
  // The topmost overlay that covers the game, or null.
  engine::Overlay* covering() const;
  // The state the game stands in between two frames, for the run that begins with the next.
  RunStart runStart(const std::string& scene, bool sessionStart, std::uint64_t digest) const;
  void sceneLoading(const std::string& scene);
  // Sets the world's date from the clock, unless a replay pinned it.
  void readDay();
  // Hands the run to runFinished_ unless it changed nothing or a baseline takes its end.
  void runEnded(RunLog run, const engine::StoreValues& values, std::uint64_t digest);
  void feed(RunEvent event) {
    if (recorder_.running()) recorder_.fed(std::move(event));
  }

  engine::Platform platform_;
  engine::SeededRandom random_;
  engine::Registry registry_;
  std::unique_ptr<engine::World> world_;
  engine::TextureTable textures_;
  NoticeBoard notices_;
  bool closingNotice_ = false;  // the press being made closed the notice card
  // Drawn in this order over the game: the advertisements, then the game services' screens.
  std::array<engine::Overlay*, 2> overlays_;
  std::int64_t frames_ = 0;
  std::function<void(RunLog)> runFinished_;
  RunRecorder recorder_;
  std::string firstScene_;
  // Where the pointer stood after the last frame: a run that begins with the next starts so.
  engine::Vec2 pointerAfterFrame_{};
  bool downAfterFrame_ = false;
  std::optional<RunLog> leftOver_;
  std::function<std::int64_t()> clock_;
  // A replay plays the day its run was played on, whatever the clock says.
  bool dayPinned_ = false;
  std::function<void(engine::StoreValues)> baselineWanted_;
  std::optional<engine::StoreValues> adopting_;
  std::string adoptNotice_;
};

}  // namespace host
