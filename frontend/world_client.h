#pragma once

#include "engine/core/world.h"
#include "engine/platform/app_services.h"
#include "engine/platform/client.h"
#include "engine/render/draw_list.h"

namespace frontend {

// Drives a world directly: input to its Input, a step is one World::frame, the draw list is
// the world's (with `overlays` on top, and the frames of `textures` applied), and the game's
// own quit request ends the loop.
class WorldClient : public engine::Client {
 public:
  explicit WorldClient(engine::World& world, engine::OverlayPainter overlays = {},
                       engine::TextureTable textures = {})
      : world_(world), overlays_(std::move(overlays)), textures_(std::move(textures)) {}

  void pointerDown(engine::Vec2 screen) override { world_.input().pointerDown(screen); }
  void pointerMove(engine::Vec2 screen) override { world_.input().pointerMove(screen); }
  void pointerUp(engine::Vec2 screen) override { world_.input().pointerUp(screen); }
  void keyPressed(engine::Input::Key key) override { world_.input().keyPressed(key); }
  void typed(std::string_view text) override { world_.input().typed(text); }
  void scrolled(float notches) override { world_.input().scrolled(notches); }

  void setScreenSize(engine::Vec2 size) override { world_.setScreenSize(size); }
  void setSafeArea(engine::Insets insets) override { world_.setSafeArea(insets); }
  bool step(double realDelta) override {
    world_.frame(realDelta);
    return true;
  }
  engine::DrawList drawList() override {
    return engine::buildDrawList(world_, overlays_, &textures_);
  }
  bool quitRequested() const override { return world_.services().app.quitRequested(); }

 private:
  engine::World& world_;
  engine::OverlayPainter overlays_;
  engine::TextureTable textures_;
};

}  // namespace frontend
