#pragma once

#include <cstdint>
#include <string>

namespace game {

// A number as the game shows it: its digits grouped by threes, "1,746,080", "-3,000", "950".
std::string grouped(std::int64_t n);

}  // namespace game
