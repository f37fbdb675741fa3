#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The game draws its texts and its tiles' capitals with one typeface, a bold sans, found as a
// file on the machine. The window's texts, the tiles' art, the tests and the benchmarks all
// look for it here, so they all draw with the same file; the web build packages the font the
// same list gives (web/web.cmake reads system_fonts.inc too). No SDL: a candidate is a path.

// The usual system places, best first (Debian's fonts-dejavu-core, a build dependency, first),
// as listed in system_fonts.inc.
std::span<const std::string_view> systemFontFiles();

// Where the font is looked for, in order, existing or not: `preferred` (the program's choice,
// from its environment; none when empty), every .ttf in the assets' fonts/ folder sorted by
// name (none when `assets` is empty or has no such folder), then `system`.
std::vector<std::string> fontCandidates(
    const std::string& preferred, const std::filesystem::path& assets,
    std::span<const std::string_view> system = systemFontFiles());

// The bytes of the first candidate that can be read and that `isFont` accepts: a file that is
// there but is not a font is passed over, as if it were missing. Empty when none is.
std::vector<std::uint8_t> readFirstFont(
    const std::vector<std::string>& candidates,
    const std::function<bool(std::span<const std::uint8_t>)>& isFont);

}  // namespace engine
