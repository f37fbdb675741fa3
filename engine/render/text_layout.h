#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Text layout shared by every painter, so that two painters break and cut a text alike and
// neither can draw outside its box. The painter brings only the measure of its font.
//
// Breaks: a line break in the text always breaks. With wrapping on, a line also breaks
// between words: after a run of spaces (which are then not drawn) or after a comma or a
// semicolon (which stays on its line, so a list written "one,two,three," breaks after each
// comma). A single word wider than the box breaks between two characters, never inside a
// character's UTF-8 bytes. Lines are filled greedily: as many words as fit.
//
// Overflow, when the lines are more than the box's height holds:
//   Clip  the first lines: as many as are at least partly inside the box (the last may be cut
//         by the box), at least one;
//   Tail  the last lines that fit wholly (at least one), the first of them starting with an
//         ellipsis "…" and then whole words, as many as fit after it: the end of a long text,
//         such as a list that grows at its end, stays in view.
// A text that fits is laid out the same under both rules.

enum class TextOverflow { Clip, Tail };

// How wide a run of text is on one line, in the box's units.
using MeasureText = std::function<float(std::string_view)>;

struct TextBox {
  float width = 0;  // <= 0: no width, lines break only at line breaks
  float height = 0;
  float lineHeight = 0;  // from one line's top to the next one's; <= 0: no height limit
  bool wrap = true;      // break between words to fit the width
  TextOverflow overflow = TextOverflow::Clip;
  // Drawn smaller when it does not fit (shrunkSize); layOutText lays out at the size given.
  bool shrink = false;
};

// The UTF-8 ellipsis that starts a cut tail.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// The lines to draw, top first, without the spaces at their breaks. Nothing for an empty text.
std::vector<std::string> layOutText(std::string_view text, const TextBox& box,
                                    const MeasureText& measure);

// Shrink to fit: the size a text set to shrink is drawn at, the largest whole size from
// `size` down to half of it (rounded up) at which no word of the text is broken (with wrapping
// off: no line is wider than the box) and all its lines fit the box's height. The smallest of
// them when none does; the overflow rule then cuts what still does not fit. `measureAt` measures
// a run at a size, `lineHeightAt` is the line height at a size; the box's own line height is
// not used.
using MeasureAtSize = std::function<float(std::string_view, int)>;
int shrunkSize(std::string_view text, const TextBox& box, int size, const MeasureAtSize& measureAt,
               const std::function<float(int)>& lineHeightAt);

// How far below the box's top the first of `lines` lines goes: the block is centred in the
// box when it fits its height, and starts at the top when it does not (so Clip shows the
// first lines).
float firstLineOffset(std::size_t lines, float lineHeight, float boxHeight);

// The scene files' word for an overflow rule: "clip" or "tail"; anything else is Clip.
TextOverflow textOverflowOf(std::string_view word);

}  // namespace engine
