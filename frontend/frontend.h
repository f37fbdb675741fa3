#pragma once

namespace frontend {

// The SDL2 window that paints the engine's draw list and plays its sounds.
bool available();

}  // namespace frontend
