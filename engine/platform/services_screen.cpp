/*
 * Lays out a services screen as draw items, or as plain text lines, from the same title, status
 * and rows. Drawing works downward from the card's upper edge, taking one horizontal band after
 * another, until a row would reach the close button. Sizes are fractions of the screen, so the
 * layout scales with it; y grows upward. The button's rectangle comes from one function, so
 * painting and pressing can agree on it.
 */
#include "engine/platform/services_screen.h"

#include <ctime>

#include "engine/render/draw_list.h"

namespace engine {

namespace {

// The card's share of the screen, and the rows' heights, as fractions of the screen's height.
constexpr float kCardMarginX = 0.05f;
constexpr float kCardMarginY = 0.06f;
constexpr float kTitleH = 0.07f;
constexpr float kStatusH = 0.065f;  // two lines: a long name and the board's total
constexpr float kScoreRowH = 0.052f;
constexpr float kAchievementRowH = 0.1f;

const Color kInk{0.95f, 0.96f, 1, 1};
const Color kDim{0.62f, 0.66f, 0.78f, 1};
const Color kGold{1, 0.82f, 0.4f, 1};

}  // namespace

// The separator goes in only once the line has text, so an empty first cell leaves no leading gap.
// Cells are not cut here, and rows that do not fit on the card are still listed.
std::vector<std::string> ServicesScreen::lines() const {
  std::vector<std::string> out{title, status};
  const bool achievements = kind == Kind::Achievements;
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& cell : row.cells)
      line += (line.empty() ? "" : achievements ? ": " : " ") + cell;
    if (row.mine) line += " (you)";
    out.push_back(std::move(line));
  }
  return out;
}

// Measured from the screen's lower left: on a 400 by 800 screen the button is 160 by 48 at (120,
// 68). It depends on the size alone, so a caller needs no filled-in screen to find it.
ScreenRect ServicesScreen::closeButton(Vec2 size) {
  const float w = size.x * 0.4f, h = size.y * 0.06f;
  return {(size.x - w) / 2, size.y * (kCardMarginY + 0.025f), w, h};
}

void ServicesScreen::append(DrawList& list) const {
  const Vec2 size = list.screenSize;
  const float cardX = size.x * kCardMarginX, cardW = size.x - 2 * cardX;
  const float cardY = size.y * kCardMarginY, cardH = size.y - 2 * cardY;
  const float pad = cardW * 0.05f, innerX = cardX + pad, innerW = cardW - 2 * pad;
  list.items.push_back(rectItem(0, 0, size.x, size.y, {0.02f, 0.03f, 0.07f, 0.9f}));
  list.items.push_back(boxQuad(cardX, cardY, cardW, cardH, {0.16f, 0.19f, 0.33f, 1}, panelTexture));

  float top = cardY + cardH - size.y * 0.02f;
  // Moves the cursor down by a share of the screen's height and returns the new lower edge, which
  // is the y that the items take. Each call uses up space, so the calls must stay in top-to-bottom
  // order.
  const auto band = [&](float share) {
    top -= size.y * share;
    return top;
  };
  const float titleY = band(kTitleH);
  list.items.push_back(
      textItem(title, innerX, titleY, innerW, size.y * kTitleH, size.y * 0.04f, 0, kGold));
  const float statusY = band(kStatusH);
  list.items.push_back(
      textItem(status, innerX, statusY, innerW, size.y * kStatusH, size.y * 0.022f, 0, kDim));
  // Only a gap before the rows; the returned edge is not needed.
  band(0.01f);

  const ScreenRect close = closeButton(size);
  // Rows may not go below this line, at 0.155 of the height. They start from 0.775, which leaves
  // room for 11 leaderboard rows or 6 achievements; later ones are not drawn.
  const float lowest = close.y + close.h + size.y * 0.01f;
  if (kind == Kind::Leaderboard) {
    // Rank, name, score, date; a lone cell ("No scores yet") spans the row.
    const float cols[] = {0.1f, 0.42f, 0.18f, 0.3f};
    // These arrays run parallel to the column shares, which add up to 1, so widening one column
    // means narrowing another. The loop's limit of four matches their length.
    const int align[] = {-1, -1, 1, 1};
    const float sizes[] = {0.024f, 0.024f, 0.024f, 0.018f};
    const float inset = innerW * 0.025f, rowW = innerW - 2 * inset;
    for (const Row& row : rows) {
      const float h = size.y * kScoreRowH;
      const float y = band(kScoreRowH);
      if (y < lowest) break;
      if (row.mine) list.items.push_back(rectItem(innerX, y, innerW, h, {1, 0.82f, 0.4f, 0.22f}));
      float x = innerX + inset;
      for (std::size_t i = 0; i < row.cells.size() && i < 4; ++i) {
        // A lone cell takes the row's whole width and alignment 0, like the title, instead of the
        // narrow rank column.
        const bool lone = row.cells.size() == 1;
        const float w = lone ? rowW : rowW * cols[i];
        std::string text = row.cells[i];
        if (i == 1 && row.mine) text += " (you)";
        // A long name is cut short of the score, never running into it.
        const float textW = !lone && i == 1 ? w * 0.94f : w;
        DrawItem cell =
            textItem(std::move(text), x, y, textW, h, size.y * sizes[i], lone ? 0 : align[i],
                     row.mine ? kGold
                     : i == 3 ? kDim
                              : kInk);
        cell.wrap = false;
        list.items.push_back(std::move(cell));
        // Advances by the full column width, not the shortened text width, so the score column
        // starts at the same x in each row.
        x += w;
      }
    }
  } else {
    for (const Row& row : rows) {
      const float h = size.y * kAchievementRowH;
      const float y = band(kAchievementRowH);
      if (y < lowest) break;
      // The panel fills 88% of the band, and the 6% left at either end separates neighbouring
      // rows.
      list.items.push_back(
          rectItem(innerX, y + h * 0.06f, innerW, h * 0.88f,
                   row.unlocked ? Color{0.3f, 0.6f, 0.35f, 0.35f} : Color{0, 0, 0, 0.25f}));
      const float textX = innerX + innerW * 0.03f, nameW = innerW * 0.6f;
      // An achievement row must hold three cells: the name in the upper half, what it needs below,
      // and the state on the right across the full height.
      list.items.push_back(textItem(row.cells[0], textX, y + h * 0.5f, nameW, h * 0.42f,
                                    size.y * 0.028f, -1, row.unlocked ? kGold : kInk));
      list.items.push_back(
          textItem(row.cells[1], textX, y + h * 0.1f, nameW, h * 0.4f, size.y * 0.02f, -1, kDim));
      list.items.push_back(textItem(row.cells[2], innerX + innerW * 0.6f, y, innerW * 0.37f, h,
                                    size.y * 0.022f, 1, row.unlocked ? kGold : kDim));
    }
  }

  list.items.push_back(
      boxQuad(close.x, close.y, close.w, close.h, {0.94f, 0.42f, 0.35f, 1}, buttonTexture));
  list.items.push_back(
      textItem("CLOSE", close.x, close.y, close.w, close.h, close.h * 0.45f, 0, kInk));
}

// Both formats fit the buffer easily, the date taking 10 characters. The string is built from the
// returned length, and the result follows the device's time zone.
std::string localTimeText(std::int64_t seconds, TimeShown shown) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  const std::size_t length =
      std::strftime(text, sizeof text, shown == TimeShown::Date ? "%Y-%m-%d" : "%H:%M", &local);
  return {text, length};
}

}  // namespace engine
