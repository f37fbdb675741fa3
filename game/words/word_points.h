#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace game {

// Points for a new word: 10 a letter.
inline constexpr std::int32_t kPointsPerLetter = 10;

// The word's length as a phone's text counts it, in 16-bit units: one per character, two for
// a character beyond U+FFFF (a four-byte UTF-8 sequence). Continuation bytes count nothing.
std::size_t utf16Length(std::string_view word);

// What a new valid word scores: kPointsPerLetter for each of its utf16Length units, at most
// the largest 32-bit value. The judging scores by it, and the word book shows it.
std::int32_t wordPoints(std::string_view word);

}  // namespace game
