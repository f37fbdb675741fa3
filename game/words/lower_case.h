#pragma once

#include <string>
#include <string_view>

namespace game {

// Lower-cases a submitted word for the judge. The word list is English, so this folds A to Z
// the same way on every machine, whatever the player's locale: under a Turkish locale a
// locale-aware fold would turn "I" into a dotless i and no word with an I could ever match.
// Bytes outside A to Z are left as they are.
std::string lowerCase(std::string_view text);
// The other way, for showing a word as the tiles spell it: a to z up, the rest as it is.
std::string upperCase(std::string_view text);

}  // namespace game
