#include "first_screen.h"

#include <cmath>

namespace molvex::e2e {
namespace {

struct Box {
    int left, top, right, bottom;
};

// Points of the box that stand out from `background` by more than `contrast` grey levels.
int ink(const Picture& look, Box box, double background, double contrast) {
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) count += std::abs(look.grey_at(x, y) - background) > contrast;
    }
    return count;
}

// The side column's empty middle and the main panel's empty lower right.
constexpr int side_x = 10, side_y = 300;
constexpr int panel_x = 700, panel_y = 440;
// The foot's last button spans y 460..496 and ends 14 px inside the panel's right edge at 770;
// 6 px inside its own right edge lies clear of its label and icon.
constexpr int primary_x = 770 - 14 - 6, primary_top = 468, primary_bottom = 488;
// Step rows are 34 px high, 4 px apart, the last one ending 18 px above the window's bottom.
constexpr int steps_bottom = 520 - 18, step_height = 34, step_gap = 4;

}  // namespace

std::string setup_first_screen_fault(const Picture& look, Palette palette, std::optional<int> step_rows) {
    if (look.width() != 780 || look.height() != 520) return "not the 780 x 520 window";
    const double side = look.grey_at(side_x, side_y), panel = look.grey_at(panel_x, panel_y);
    if ((palette == Palette::dark) != (side < 60 && panel < 60)) {
        return "not in its palette: side column grey " + std::to_string(side) + ", panel " + std::to_string(panel);
    }
    for (int y = primary_top; y <= primary_bottom; y += 2) {
        if (std::abs(look.grey_at(primary_x, y) - panel) < 120) return "no primary button at the foot";
    }
    if (!step_rows) return "";
    // The last row ("Finish" in both lists) holds its number and label; the first row is marked.
    if (ink(look, {24, steps_bottom - step_height + 6, 110, steps_bottom - 6}, side, 40) < 40) {
        return "no step list in the side column";
    }
    const int first_row_middle = steps_bottom - *step_rows * step_height - (*step_rows - 1) * step_gap + step_height / 2;
    if (std::abs(look.grey_at(150, first_row_middle) - side) < 8) return "the step list's first row is not marked";
    return "";
}

std::optional<int> marked_step(const Picture& look, int step_rows) {
    const double side = look.grey_at(side_x, side_y);
    std::optional<int> marked;
    double most = 8;
    for (int row = 0; row < step_rows; ++row) {
        const int middle =
            steps_bottom - (step_rows - row) * step_height - (step_rows - 1 - row) * step_gap + step_height / 2;
        const double contrast = std::abs(look.grey_at(150, middle) - side);
        if (contrast > most) {
            most = contrast;
            marked = row;
        }
    }
    return marked;
}

std::string setup_frame_fault(const Picture& look, bool body_entering) {
    if (look.width() != 780 || look.height() != 520) return "not the 780 x 520 window";
    // Blank spots: the title bar between its name and its buttons, the panel right of a title
    // and right of the body above the foot.
    const double bar = look.grey_at(400, 22), beside_title = look.grey_at(730, 112), panel = look.grey_at(panel_x, panel_y);
    if (ink(look, {42, 14, 135, 30}, bar, 50) < 40) return "no name in the title bar";
    if (ink(look, {708, 15, 722, 29}, bar, 25) < 6) return "no minimise button in the title bar";
    if (ink(look, {746, 15, 760, 29}, bar, 25) < 6) return "no close button in the title bar";
    for (int y = primary_top; y <= primary_bottom; y += 4) {
        if (std::abs(look.grey_at(primary_x, y) - panel) < 120) return "no primary button at the foot";
    }
    if (ink(look, {600, 470, 648, 486}, panel, 50) < 20) return "no second button at the foot";
    if (!body_entering && ink(look, {264, 100, 560, 130}, beside_title, 60) < 150) return "no title in the body";
    return "";
}

std::string one_line_page_fault(const Picture& look) {
    const double background = look.grey_at(look.width() - 10, look.height() - 10);
    if (ink(look, {40, 40, 200, 80}, background, 100) < 50) return "no heading";
    if (ink(look, {40, 110, 200, 150}, background, 100) < 30) return "no line below the heading";
    return "";
}

}  // namespace molvex::e2e
