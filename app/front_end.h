#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace engine {
class Client;
}

namespace app {

class LocalGame;

// The program's one seam to the SDL front end: nothing else in the program knows whether
// this build has one. Each question answers with the reason why not, or nothing when the
// build can do it.

// A window needs the front end and, on Linux, a display: DISPLAY or WAYLAND_DISPLAY (or a
// driver chosen with SDL_VIDEODRIVER).
std::optional<std::string> whyNoWindow();
// Plays the started game in a window until the player closes it or the game quits, or for
// `frames` frames when that is above 0. Returns the process's exit code.
int playWindowed(LocalGame& host, std::int64_t frames, std::ostream& err);
// The same with the window driving `driver` instead of the host itself: something that plays
// the host (the autoplay bot) and passes its frames on.
int playWindowed(LocalGame& host, engine::Client& driver, std::int64_t frames, std::ostream& err);

std::optional<std::string> whyNoScreenshots();
// Plays `frames` frames of the started game at the fixed step, paints the last one and writes
// it as a PNG. Returns false, with the reason in `error`, when it cannot.
bool takeScreenshot(LocalGame& host, std::int64_t frames, const std::string& file,
                    std::string& error);

}  // namespace app
