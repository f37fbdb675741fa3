#pragma once

#include <cstdint>
#include <string>

namespace engine {

// A number as players read it: its digits grouped by threes, "1,746,080", "-3,000", "950".
// The game's labels and the game services' own screens show numbers this one way.
std::string grouped(std::int64_t n);

}  // namespace engine
