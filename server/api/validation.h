#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// The checks every value from outside passes before it reaches a handler's logic. Each returns
// nothing (or throws ApiError 400 from the handler's side) rather than guessing at what a bad
// value meant.

// Players' names: 1..kMaxNameLength code points of valid UTF-8 once trimmed of white space at
// both ends, none of them a control, format, separator-of-lines, private-use or
// non-character code point (what would let a name hide, reorder or break the text around it).
inline constexpr std::size_t kMaxNameLength = 24;
// The trimmed name, or nothing with `why` set to a sentence.
std::optional<std::string> validName(std::string_view raw, std::string* why);

// JSON nesting: objects and arrays deeper than `maxDepth` are refused before they are parsed,
// so a body of ten thousand '[' costs a scan, not a recursion.
bool jsonDepthWithin(std::string_view text, int maxDepth);
// The body as a JSON object (depth 16), or nothing when it is not one.
std::optional<nlohmann::json> parseObject(std::string_view body);

// A report id: a UUID in its 8-4-4-4-12 hex form, returned in lower case.
std::optional<std::string> validUuid(std::string_view text);

// An id of a board or an achievement in a path: 1..64 of [A-Za-z0-9_.-].
bool validId(std::string_view id);

// Standard base64 with padding, decoded; nothing when it is not base64 or not `bytes` long.
std::optional<std::string> decodeBase64(std::string_view text, std::size_t bytes);
// The same, of any length (a recorded run).
std::optional<std::string> decodeBase64Any(std::string_view text);
std::string encodeBase64(std::string_view bytes);

// One "name=value" of a query string, as text; nothing when absent.
std::optional<std::string> queryValue(std::string_view query, std::string_view name);

// A decimal integer of the whole text within [low, high], or nothing.
std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t low,
                                         std::int64_t high);

}  // namespace server
