// Whether a look at a window shows a program's complete first screen, judged from its pixels at
// the places the page's fixed layout gives them (780 x 520 window coordinates).
#pragma once

#include <optional>
#include <string>

#include "screen_watch.h"

namespace molvex::e2e {

enum class Palette { dark, light };

// What the look at the setup's first screen lacks: its palette, its primary button at the foot's
// right end, and, when the step list has `step_rows` rows and its entrance is over, that list at
// the bottom of the side column with its first row marked. "" when nothing.
std::string setup_first_screen_fault(const Picture& look, Palette palette, std::optional<int> step_rows);

// What a look at any wizard screen lacks of what every screen keeps whole: the title bar's name
// and window buttons, the foot's two buttons and, unless a new screen is still fading in
// (`body_entering`), the body's title. "" when nothing.
std::string setup_frame_fault(const Picture& look, bool body_entering);

// Which row of the side column's step list of `step_rows` rows is marked, counted from 0 at the
// top; nothing when none stands out.
std::optional<int> marked_step(const Picture& look, int step_rows);

// What the look at the bare view's one-line page lacks: its heading and its line.
std::string one_line_page_fault(const Picture& look);

}  // namespace molvex::e2e
