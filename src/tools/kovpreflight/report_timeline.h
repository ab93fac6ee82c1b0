// A strip of the dry run's timeline: its phases along simulated time, each
// cut of the campaign as a tick at its moment (tall and red where the board
// would not start after it), and the stretches of time in which a cut
// bricks the board shaded over the phases.
#pragma once

#include <string>

#include "report_input.h"

namespace kovpreflight {

// An inline <svg> element (no XML declaration), for the HTML page.
std::string timeline_svg(const ReportInput& in);

}  // namespace kovpreflight
