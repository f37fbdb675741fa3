/*
 * Counts a UTF-8 word in 16-bit units and turns that count into points that stop at a cap.
 */
#include "game/words/word_points.h"

#include <limits>

namespace game {

std::size_t utf16Length(std::string_view word) {
  std::size_t units = 0;
  for (const char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;
  }
  return units;
}

std::int32_t wordPoints(std::string_view word) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  const std::size_t letters = utf16Length(word);
  // Comparing before multiplying avoids overflow: 214748364 units still give 2147483640.
  if (letters > kMax / kPointsPerLetter) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(letters) * kPointsPerLetter;
}

}  // namespace game
