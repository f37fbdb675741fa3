#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/platform/client.h"

namespace frontend {

// The windowed front end: paints the engine's draw list, plays its sounds and feeds the
// player's input back. It knows nothing of the game: the pictures and sounds it uploads and the
// window's title come from the caller. The parts, for a program that needs
// more than these two entry points: Display (window, textures, painter), Sounds, Layout.
struct Options {
  int width = 540;  // the window, in window coordinates; the game keeps 9:16 inside it
  int height = 960;
  // Start in desktop full screen, whatever the client's settings say, until the player changes
  // that setting (F11 toggles it at any time, and tells the client).
  bool fullscreen = false;
  bool mute = false;  // play no sound and leave the audio device alone, whatever the settings

  bool vsync = true;
  bool software = false;         // the software renderer even where an accelerated one exists
  std::string fontPath;          // a font to use ahead of the usual search (see Fonts)
  std::filesystem::path assets;  // the assets folder, for a font shipped in assets/fonts
  std::string title;             // the window's title
  // The pictures and sounds to upload, read while the window opens; none: plain quads and
  // silence. For run(World&) and screenshot(World&), the frames of its framed pictures are
  // also applied to the world's lists (see engine::applyFrames). Once they are uploaded,
  // run() lets its share go: a set handed over alone is freed for the window's life.
  std::shared_ptr<const engine::ArtSet> art;
  long long frames = 0;  // run(): stop after this many frames; 0 plays until closed
};

// Plays in a window until the player closes it (or the client asks to quit): each frame the
// input and the window's focus changes go to the client, the game area's size is set, the
// client steps by the real time since the last frame (at most engine::Time::kMaxFrame, so a
// stall such as a dragged window is not a leap), the client's output settings are applied
// where they changed (full screen, the volume, mute; see OutputFollower), and its draw list is
// painted and its sounds played. Frames are paced by
// vsync where the display offers it, else by sleeping to about 60 a second. The loop also ends
// at the next frame once engine::StopSignals::requested() (SIGTERM, SIGINT). Returns the exit
// code: 0, or 1 when no window could be opened (the reason goes to `log`). With
// `options.frames` above 0 the loop also ends after that many frames.
int run(engine::Client& client, engine::Log& log, Options options = {});
int run(engine::World& world, Options options = {});

// Writes what frame `frames` looks like to a PNG at `path`, without showing a window and as
// fast as it goes: steps the client `frames` times by engine::Time::kFixedFrame (none for 0),
// then paints that frame's list and saves it, sounds unplayed. The picture is the whole
// window (width x height, bars included). Needs no display: it paints with SDL's dummy video
// driver (the software renderer) unless SDL_VIDEODRIVER names another, such as the offscreen
// one. False, with the reason in `log`, when it fails or when
// engine::StopSignals::requested() before the last frame (nothing is written then).
bool screenshot(engine::Client& client, engine::Log& log, int frames, const std::string& path,
                const Options& options = {});
bool screenshot(engine::World& world, int frames, const std::string& path,
                const Options& options = {});

// Puts `text` on the desktop's clipboard, while a window is open; false when SDL refused.
bool copyToClipboard(std::string_view text);

}  // namespace frontend
