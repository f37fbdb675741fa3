#include "host/game_host.h"

#include "engine/render/draw_list.h"
#include "engine/systems/engine_components.h"
#include "engine/systems/standard_world.h"
#include "game/register.h"
#include "game/state/player_settings.h"

namespace host {

GameHost::GameHost(engine::Platform platform, HostSettings settings)
    : platform_(platform), random_(settings.seed), overlays_{&platform_.ads, &platform_.games} {
  engine::registerEngineComponents(registry_);
  game::registerGame(registry_);
  // Each host starts from a new process's values: play not requested, the advertising
  // counter at 0.
  game::resetProcessWideState();
  world_ = engine::makeWorld(engine::Services{platform_.log, platform_.store, platform_.resources,
                                              random_, platform_.app, platform_.games,
                                              platform_.ads, registry_, platform_.mainQueue});
  world_->setScreenSize(settings.screen);
}

// The world goes first: its objects' disable steps may still use the platform.
GameHost::~GameHost() {
  world_.reset();
}

void GameHost::start(const std::string& scene) {
  world_->loadSceneNow(scene);
}

bool GameHost::step(double realDelta) {
  ++frames_;
  platform_.ads.tick(realDelta);
  platform_.games.tick(realDelta);
  if (covering() != nullptr) {
    // The game stands still under the advertisement or the game services' screen, as an app
    // covered by another on a phone; only their events arrive.
    world_->runServiceCallbacks();
    world_->commitStore();
    return false;
  }
  world_->frame(realDelta);
  return true;
}

engine::DrawList GameHost::drawList() {
  return engine::buildDrawList(
      *world_,
      [this](engine::DrawList& list) {
        for (const engine::Overlay* overlay : overlays_) overlay->appendOverlay(list);
        appendNotices(list);
      },
      &textures_);
}

// Strips along the top, over everything: progress that is not being saved while that lasts,
// then the last few notices of the log, newest first.
void GameHost::appendNotices(engine::DrawList& list) const {
  constexpr std::size_t kShown = 3;
  std::vector<std::string> lines;
  if (world_->savingFails())
    lines.push_back("Your progress is not being saved: " + world_->savingProblem());
  const auto& notices = platform_.log.notices();
  for (auto it = notices.rbegin(); it != notices.rend() && lines.size() < kShown; ++it)
    lines.push_back(*it);
  const engine::Vec2 size = list.screenSize;
  const float strip = size.y * 0.06f;
  float top = size.y;
  for (const std::string& line : lines) {
    top -= strip;
    list.items.push_back(engine::rectItem(0, top, size.x, strip, {0.45f, 0.05f, 0.05f, 0.92f}));
    engine::DrawItem text =
        engine::textItem(line, size.x * 0.03f, top, size.x * 0.94f, strip, strip * 0.26f);
    text.overflow = engine::TextOverflow::Tail;
    list.items.push_back(std::move(text));
  }
}

void GameHost::fullScreenChanged(bool fullScreen) {
  game::PlayerSettings settings = game::PlayerSettings::read(platform_.store);
  if (settings.fullScreen == fullScreen) return;
  settings.fullScreen = fullScreen;
  settings.write(platform_.store);
}

engine::OutputSettings GameHost::outputSettings() const {
  const game::PlayerSettings settings = game::PlayerSettings::read(platform_.store);
  return {static_cast<float>(settings.volume) / 100.0f, settings.muted, settings.fullScreen};
}

engine::Overlay* GameHost::covering() const {
  for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
    if ((*it)->covers()) return *it;
  return nullptr;
}

void GameHost::pointerDown(engine::Vec2 screen) {
  if (engine::Overlay* overlay = covering()) {
    overlay->pressOverlay(screen, world_->screenSize());
    return;
  }
  world_->input().pointerDown(screen);
}

void GameHost::pointerMove(engine::Vec2 screen) {
  world_->input().pointerMove(screen);
}

void GameHost::pointerUp(engine::Vec2 screen) {
  world_->input().pointerUp(screen);
}

void GameHost::keyPressed(engine::Input::Key key) {
  if (engine::Overlay* overlay = covering()) {
    if (key == engine::Input::Key::Escape) overlay->back();
    return;
  }
  world_->input().keyPressed(key);
}

void GameHost::typed(std::string_view text) {
  if (covering()) return;
  world_->input().typed(text);
}

void GameHost::scrolled(float notches) {
  if (covering()) return;
  world_->input().scrolled(notches);
}

}  // namespace host
