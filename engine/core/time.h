#pragma once

namespace engine {

// The game clock: one double accumulated over frames. A frame's real duration (capped at
// kMaxFrame) times the time scale in force when the frame began is added to it; a time scale
// set during a frame takes effect from the next frame.
class Time {
 public:
  static constexpr double kMaxFrame = 1.0 / 3.0;
  static constexpr double kFixedFrame = 1.0 / 60.0;

  double now() const { return now_; }
  double delta() const { return delta_; }
  double unscaledDelta() const { return unscaledDelta_; }
  long frameCount() const { return frameCount_; }

  // The value last set; the running frame keeps the value it began with.
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  float frameTimeScale() const { return frameScale_; }

  // Sets the clock as another game's stood between two frames (a replay that starts in the
  // middle of a game).
  void restore(double now, long frameCount, float timeScale) {
    now_ = now;
    frameCount_ = frameCount;
    setTimeScale(timeScale);
  }

  // Called by the world at the start of each frame.
  void beginFrame(double realDelta) {
    if (realDelta < 0) realDelta = 0;
    if (realDelta > kMaxFrame) realDelta = kMaxFrame;
    frameScale_ = timeScale_;
    unscaledDelta_ = realDelta;
    delta_ = realDelta * frameScale_;
    now_ += delta_;
    ++frameCount_;
  }

 private:
  double now_ = 0;
  double delta_ = 0;
  double unscaledDelta_ = 0;
  long frameCount_ = 0;
  float timeScale_ = 1;
  float frameScale_ = 1;
};

}  // namespace engine
