#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

// A text file saved as UTF-16, as some editors on other systems save plain text, told by its
// byte-order mark (FF FE little-endian, FE FF big-endian) and converted to UTF-8 without the
// mark. Unset for any other bytes, which are taken as UTF-8 as they are. A lone surrogate, or
// an odd byte at the end, becomes U+FFFD, so a damaged file still gives every sound line.
std::optional<std::string> utf16AsUtf8(std::string_view bytes);

}  // namespace game
