#include "app/scenario/scenario_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/front_end.h"
#include "app/scenario/recording.h"
#include "app/scenario/snapshot.h"
#include "engine/platform/stop_signals.h"
#include "engine/render/camera.h"

namespace app {

namespace {

// A wait in game seconds gives up after this many frames beyond the ones it needs at time
// scale 1: the clock may be stopped (time scale 0, an interstitial on screen).
constexpr std::int64_t kWaitSlackFrames = 10 * 60 * 60;
// Frame steps add 1/60 at a time; a wait of 2.5 s must end after 150 of them, not 151.
constexpr double kClockSlack = 1e-9;
constexpr std::size_t kDumpLogLines = 10;

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

class Run {
 public:
  Run(const Scenario& scenario, std::unique_ptr<LocalGame>& host, const RunSetup& setup,
      const std::string& where, Recording* recording, std::ostream& out, std::ostream& err)
      : s_(scenario),
        host_(host),
        setup_(setup),
        where_(where),
        recording_(recording),
        out_(out),
        err_(err) {}

  void play() {
    for (const Scenario::Step& step : s_.steps) {
      if (engine::StopSignals::requested() || !host_) return;
      perform(step);
    }
  }

  int passed() const { return passed_; }
  int failed() const { return failed_; }

 private:
  void perform(const Scenario::Step& step) {
    using Kind = Scenario::Step::Kind;
    switch (step.kind) {
      case Kind::Frames:
        for (std::int64_t i = 0; i < step.frames && !engine::StopSignals::requested(); ++i) frame();
        break;
      case Kind::Seconds:
        waitSeconds(step);
        break;
      case Kind::Services:
        waitServices(step);
        break;
      case Kind::Event:
        if (auto found = send(step.event))
          fail(step, "a button " + quoteText(step.event.name) + " to click", *found);
        break;
      case Kind::WorldPointer: {
        const auto at = project(step, step.from);
        if (!at) break;
        InputEvent e = step.event;
        e.position = *at;
        send(e);
        break;
      }
      case Kind::Drag:
        drag(step);
        break;
      case Kind::Expect:
        if (auto found = step.expectation.check(host()))
          fail(step, step.expectation.describe(), *found);
        else
          ++passed_;
        break;
      case Kind::Dump:
        dump(step);
        break;
      case Kind::Restart:
        restart(step);
        break;
      case Kind::Screenshot: {
        // Paints the frame the last step left on screen; no frame runs.
        std::string error;
        if (!takeScreenshot(host(), 0, step.picture.string(), error))
          fail(step, "a screenshot written to " + step.picture.string(), error);
        break;
      }
    }
  }

  LocalGame& host() { return *host_; }

  // As a player quits and starts the game again: the progress is saved and the store closed
  // (a file's lock given up), then a new game on the same settings opens it and loads the
  // first scene. A store in memory is handed over, as a file would be reopened. A game that
  // cannot start again ends the script.
  void restart(const Scenario::Step& step) {
    if (const auto problem = host_->saveNow()) {
      fail(step, "the progress saved before the restart", *problem);
      return;
    }
    HostOptions options = s_.host;
    if (options.store == HostOptions::kMemoryStore) {
      // The new game's own fresh store gives way to the one handed over.
      auto kept = std::make_shared<std::unique_ptr<engine::Store>>(host_->releaseStore());
      options.wrapStore = [kept](std::unique_ptr<engine::Store>) { return std::move(*kept); };
    }
    host_.reset();
    host_ = startHost(std::move(options), s_.scene, setup_, where_, err_);
    if (!host_) fail(step, "the game started again", "it could not start");
  }

  // One frame, unless the game has asked to quit: a quitting game runs no more frames.
  void frame() {
    if (!host().quitRequested()) host().step();
  }

  std::optional<std::string> send(const InputEvent& e) {
    if (recording_) recording_->events.push_back({host().frameCount(), e});
    return e.apply(host());
  }

  void waitSeconds(const Scenario::Step& step) {
    const double target = host().world().time().now() + step.seconds;
    const auto limit = static_cast<std::int64_t>(std::ceil(step.seconds * 60)) + kWaitSlackFrames;
    std::int64_t ran = 0;
    while (host().world().time().now() + kClockSlack < target && !host().quitRequested() &&
           !engine::StopSignals::requested()) {
      if (ran == limit) {
        fail(step, "the game clock to move on " + fixed(step.seconds, 3) + " s",
             "it moved " + fixed(host().world().time().now() - (target - step.seconds), 3) +
                 " s in " + std::to_string(ran) + " frames");
        return;
      }
      frame();
      ++ran;
    }
  }

  // Frames, a few milliseconds of real time apart, until the game services have nothing under
  // way (a server answers in real time, however fast the frames run); ten seconds at most.
  void waitServices(const Scenario::Step& step) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (host().games().busy() && !host().quitRequested() && !engine::StopSignals::requested()) {
      if (std::chrono::steady_clock::now() > giveUp) {
        fail(step, "the game services to finish what is under way",
             quoteText(host().games().status()) + " after 10 s");
        return;
      }
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  }

  std::optional<engine::Vec2> project(const Scenario::Step& step, engine::Vec3 world) {
    const engine::Camera* camera = engine::mainCamera(host().world());
    if (!camera) {
      fail(step, "a main camera to project the world point through", "none");
      return std::nullopt;
    }
    const engine::Vec3 p = camera->worldToScreen(world, host().world().screenSize());
    if (p.z <= 0) {
      fail(step, "a world point in front of the main camera", "one behind it");
      return std::nullopt;
    }
    return engine::Vec2{p.x, p.y};
  }

  // A press at the start, equal steps, and the release at the end, one a frame.
  void drag(const Scenario::Step& step) {
    engine::Vec2 from{step.from.x, step.from.y};
    engine::Vec2 to{step.to.x, step.to.y};
    if (step.world) {
      const auto a = project(step, step.from);
      const auto b = a ? project(step, step.to) : std::nullopt;
      if (!b) return;
      from = *a;
      to = *b;
    }
    const std::int64_t n = step.frames;
    for (std::int64_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n - 1);
      InputEvent e;
      e.kind = i == 0       ? InputEvent::Kind::Down
               : i == n - 1 ? InputEvent::Kind::Up
                            : InputEvent::Kind::Move;
      e.position = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
      send(e);
      frame();
    }
  }

  void dump(const Scenario::Step& step) {
    const Snapshot snap = Snapshot::of(host().world());
    const engine::Time& time = host().world().time();
    out_ << "--- dump " << s_.file.string() << ":" << step.line << ": frame " << host().frameCount()
         << ", game time " << fixed(time.now(), 3) << " s, scene " << quoteText(snap.scene) << "\n";
    for (const Snapshot::Label& l : snap.labels)
      out_ << "label " << scriptWord(l.path) << " " << quoteText(l.text)
           << (l.active ? "" : " (inactive)") << "\n";
    for (const Snapshot::Root& r : snap.roots)
      out_ << "active " << scriptWord(r.name) << " " << (r.active ? "true" : "false") << "\n";
    for (const auto& [tag, n] : snap.tags)
      out_ << "count tag " << scriptWord(tag) << " " << n << "\n";
    const auto& lines = host().log().lines();
    const std::size_t first = lines.size() > kDumpLogLines ? lines.size() - kDumpLogLines : 0;
    for (std::size_t i = first; i < lines.size(); ++i) out_ << "log " << lines[i] << "\n";
    out_ << "---\n";
  }

  void fail(const Scenario::Step& step, const std::string& expected, const std::string& found) {
    ++failed_;
    err_ << s_.file.string() << ":" << step.line << ": expected " << expected << ", found " << found
         << "\n";
  }

  const Scenario& s_;
  std::unique_ptr<LocalGame>& host_;
  const RunSetup& setup_;
  const std::string& where_;
  Recording* recording_;
  std::ostream& out_;
  std::ostream& err_;
  int passed_ = 0;
  int failed_ = 0;
};

}  // namespace

int runScenario(const Scenario& scenario, const RunSetup& setup, std::ostream& out,
                std::ostream& err) {
  const std::string where =
      scenario.file.string() +
      (scenario.sceneLine ? ":" + std::to_string(scenario.sceneLine) : std::string());
  if (setup.recordTo &&
      std::any_of(scenario.steps.begin(), scenario.steps.end(),
                  [](const auto& s) { return s.kind == Scenario::Step::Kind::Restart; })) {
    err << where << ": a script that restarts the game cannot be recorded\n";
    return 2;
  }
  std::unique_ptr<LocalGame> host = startHost(scenario.host, scenario.scene, setup, where, err);
  if (!host) return 2;

  Recording recording;
  if (setup.recordTo) {
    recording.host = scenario.host;
    recording.scene = scenario.scene;
  }
  Run run(scenario, host, setup, where, setup.recordTo ? &recording : nullptr, out, err);
  run.play();
  if (!host) {
    out << run.passed() << " passed, " << run.failed() << " failed\n";
    return 2;
  }
  if (setup.inspect) setup.inspect(*host);

  int code = run.failed() == 0 ? 0 : 1;
  if (engine::StopSignals::requested()) {
    err << where << ": stopped by signal " << engine::StopSignals::received()
        << " before the end of the script\n";
    code = engine::StopSignals::exitCode();
  }
  if (setup.recordTo) {
    recording.frames = host->frameCount();
    recording.end = Snapshot::of(host->world());
    std::ofstream file(*setup.recordTo, std::ios::binary | std::ios::trunc);
    recording.write(file);
    file.close();
    if (!file) {
      err << setup.recordTo->string() << ": cannot write the recording\n";
      code = 2;
    }
  }
  out << run.passed() << " passed, " << run.failed() << " failed\n";
  return finishRun(*host, code, where, err);
}

int runScenarioFile(const std::filesystem::path& script, const RunSetup& setup, std::ostream& out,
                    std::ostream& err) {
  Scenario scenario;
  try {
    scenario = Scenario::load(script);
  } catch (const ScenarioError& e) {
    err << e.what();
    return 2;
  }
  return runScenario(scenario, setup, out, err);
}

}  // namespace app
