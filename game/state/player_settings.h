#pragma once

#include <cstdint>
#include <string_view>

namespace engine {
class Store;
}

namespace game {

// The player's own settings, kept in the store under the game's own keys (keys.h): the sound's
// volume and mute, full screen, the size of the letters on the flying tiles, and the device's
// buzz at cuts and verdicts. Every key reads 0 when absent, and 0 is what a new player gets:
// full volume, sound on, a window, normal letters, vibration on. A value that an edited store put
// out of range reads as the nearest one in range; nothing is written back until the player changes
// a setting.
//
// The rules' own "volume" key is another thing (the letter wheel writes it, nobody reads it);
// a full reset deletes these keys with every other, so the settings start again too.
struct PlayerSettings {
  static constexpr std::int32_t kVolumeStep = 10;  // percent, for the - and + buttons
  static constexpr std::int32_t kLetterSizes = 3;  // normal, large, larger

  std::int32_t volume = 100;  // percent of full
  bool muted = false;
  bool fullScreen = false;
  std::int32_t letterSize = 0;  // 0 normal, 1 large, 2 larger
  bool vibration = true;        // where the device can buzz (a phone's browser)

  static PlayerSettings read(const engine::Store& store);
  // Writes every setting under its key.
  void write(engine::Store& store) const;

  // What the sound plays at, 0..1: 0 while muted.
  float loudness() const;
  // The size's name on the settings screen ("NORMAL", "LARGE", "LARGER").
  static std::string_view letterSizeName(std::int32_t size);
  // What a letter tile's texture name gets at that size: "" for normal, then "_large" and
  // "_larger" (letter_A, letter_A_large, letter_A_larger; see Pictures).
  static std::string_view letterTextureSuffix(std::int32_t size);

  friend bool operator==(const PlayerSettings&, const PlayerSettings&) = default;
};

}  // namespace game
