#include "game/field/letter_tables.h"

#include <array>

namespace game {

namespace {

struct Row {
  std::int32_t from, to;
  int index;
};

// Rows in the order of the table; E, T, A, O, I, N, S, R are the 8-letter table.
constexpr std::array<Row, 26> kRows = {{
    {0, 170, 4},      {172, 300, 19},   {302, 416, 0},    {418, 526, 14},   {528, 630, 8},
    {632, 729, 13},   {731, 819, 18},   {821, 905, 17},   {907, 989, 7},    {991, 1050, 3},
    {1052, 1107, 11}, {1109, 1148, 20}, {1150, 1187, 2},  {1189, 1224, 12}, {1226, 1257, 5},
    {1259, 1287, 24}, {1289, 1317, 22}, {1319, 1346, 6},  {1348, 1372, 15}, {1374, 1393, 1},
    {1395, 1409, 21}, {1411, 1419, 10}, {1421, 1422, 23}, {1424, 1424, 16}, {1426, 1426, 9},
    {1428, 1429, 25},
}};

constexpr int kD = 3;

int lookUp(std::int32_t r, std::size_t rows) {
  for (std::size_t i = 0; i < rows; ++i)
    if (r >= kRows[i].from && r <= kRows[i].to) return kRows[i].index;
  return kNoLetter;
}

}  // namespace

int letterIndex26(std::int32_t r) {
  const int index = lookUp(r, kRows.size());
  return index == kNoLetter ? kD : index;
}

int letterIndex8(std::int32_t r) {
  return lookUp(r, 8);
}

}  // namespace game
