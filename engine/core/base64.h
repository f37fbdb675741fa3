#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Standard base64 (RFC 4648, with padding), as the game services' server takes keys and
// signatures.
std::string encodeBase64(std::string_view bytes);
// Nothing when the text is not base64 with its padding.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace engine
