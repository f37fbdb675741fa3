#pragma once

#include <cstdint>

namespace game {

// The weighted letter draws. A random integer from [0, kRange) selects a letter by the row
// whose inclusive range holds it; the result is the letter's index, 0 for A to 25 for Z.
//
// The 26-letter table leaves one value out between neighbouring rows; those 25 values pick D,
// which so weighs as much as R. The 8-letter table is the first eight rows of the 26-letter
// one, and its seven uncovered values select no letter at all (kNoLetter).
inline constexpr std::int32_t kRange26 = 1430;
inline constexpr std::int32_t kRange8 = 906;
inline constexpr int kNoLetter = -1;

int letterIndex26(std::int32_t r);
int letterIndex8(std::int32_t r);

}  // namespace game
