// Every control of every screen is big enough for a thumb on a phone: at least 44 x 44 CSS
// pixels on a 360 x 800 screen of three pixels a point, the narrowest phone we play on (the
// size the web page gives the game), whether the control shows at first or only in a panel
// that opens later.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scenario/snapshot.h"
#include "engine/ui/button.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui.h"
#include "tests/support/game_scene_test.h"

namespace {

constexpr float kPixelsPerPoint = 3;
constexpr float kThumb = 44 * kPixelsPerPoint;

class PhoneTargets : public testing_support::GameSceneTest,
                     public ::testing::WithParamInterface<const char*> {
 public:
  PhoneTargets() : GameSceneTest(GetParam()) {}
};

TEST_P(PhoneTargets, EveryControlIsAThumbWide) {
  t.w().setScreenSize({360 * kPixelsPerPoint, 800 * kPixelsPerPoint});
  load();
  std::vector<std::string> small;
  int controls = 0;
  t.w().eachObject([&](engine::Object& o) {
    if (!o.get<engine::Button>() && !o.get<engine::TextField>()) return;
    if (!engine::Ui::canvasRootOf(o)) return;  // a template's, not on screen
    const engine::ScreenRect r = t.w().ui().screenRect(o);
    if (r.w <= 0 || r.h <= 0) return;  // a key's own button, with nothing to press
    ++controls;
    if (r.w < kThumb - 0.5f || r.h < kThumb - 0.5f)
      small.push_back(app::pathOf(o) + " " +
                      std::to_string(static_cast<int>(r.w / kPixelsPerPoint)) + " x " +
                      std::to_string(static_cast<int>(r.h / kPixelsPerPoint)));
  });
  EXPECT_GT(controls, 0);
  EXPECT_TRUE(small.empty()) << ::testing::PrintToString(small.size()) << " too small:\n"
                             << [&] {
                                  std::string all;
                                  for (const std::string& s : small) all += "  " + s + "\n";
                                  return all;
                                }();
}

INSTANTIATE_TEST_SUITE_P(Scenes, PhoneTargets,
                         ::testing::Values("Intro", "Start", "Book", "Wheel", "Settings", "Daily"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

}  // namespace
