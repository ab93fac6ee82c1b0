/*
 * Builds the timeline picture as one string of SVG text. The span of simulated time is worked out
 * first, since the times that follow are turned into pixel positions through the one scale made
 * from it. The layers are then written from back to front (phases, shaded windows, cut ticks,
 * axis, key), because SVG paints later elements over earlier ones.
 */
#include "report_timeline.h"

#include <algorithm>
#include <sstream>

#include "report_markup.h"

namespace kovpreflight {
namespace {

// The vertical positions are chained, so a change to one height moves what lies below it. With
// these values the strip is 940 px wide, the ticks start at y 70, the axis lies at 112 and the
// picture is 156 high.
constexpr int width = 960;
constexpr int left = 10;
constexpr int strip_width = width - 2 * left;
constexpr int phase_top = 30;
constexpr int phase_height = 34;
constexpr int tick_top = phase_top + phase_height + 6;
constexpr int tick_height = 14;
constexpr int brick_tick_height = 26;
constexpr int axis_top = tick_top + brick_tick_height + 16;
constexpr int height = axis_top + 44;

// The phases alternate two greys so that neighbours stand apart; the
// bricking colour belongs to this strip alone.
constexpr const char* phase_fills[] = {"#d9dde3", "#c3c9d2"};
constexpr const char* brick_colour = "#c0392b";
constexpr const char* safe_tick_colour = "#4a7c59";

}  // namespace

std::string timeline_svg(const ReportInput& in) {
    // The span is the latest of the run time, the phase ends and the cuts; the brick windows have
    // no part in it. It becomes 1 when nothing lies above 0, so that the scale does not divide by
    // zero.
    double span = in.run_ms.value_or(0);
    for (const TimelinePhase& phase : in.phases) span = std::max(span, phase.end_ms);
    for (const TimelineCut& cut : in.cuts) span = std::max(span, cut.at_ms);
    if (span <= 0) span = 1;
    // With a span of 200 ms, 50 ms falls at 10 + 0.25 * 940 = 245. The clamp pins a time past the
    // span, such as a window's end, to the right edge at 950.
    const auto x = [&](double ms) { return left + std::clamp(ms / span, 0.0, 1.0) * strip_width; };

    std::ostringstream svg;
    svg.setf(std::ios::fixed);
    svg.precision(1);
    svg << "<svg class=\"timeline\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height
        << "\" font-family=\"monospace\" font-size=\"11\" role=\"img\">\n"
        << "<title>the dry run along simulated time, with the cuts</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << left << "\" y=\"16\" font-size=\"13\">simulated time, 0 to "
        << markup_escaped(format_ms(span)) << "</text>\n<g class=\"phases\">\n";
    for (size_t i = 0; i < in.phases.size(); ++i) {
        const TimelinePhase& phase = in.phases[i];
        const double x0 = x(phase.first_ms);
        const double w = std::max(1.0, x(phase.end_ms) - x0);
        // The fit test below counts phase.name and not this escaped text, which can be longer than
        // what is shown: a name of 10 bytes needs more than 72 px.
        const std::string name = markup_escaped(phase.name);
        svg << "<rect class=\"phase\" x=\"" << x0 << "\" y=\"" << phase_top << "\" width=\"" << w
            << "\" height=\"" << phase_height << "\" fill=\"" << phase_fills[i % 2] << "\"><title>"
            << name << ": " << markup_escaped(format_ms(phase.first_ms)) << " to "
            << markup_escaped(format_ms(phase.end_ms)) << "</title></rect>\n";
        // A name is written only where it fits, at about 6.6 px a character.
        if (w > 6.6 * static_cast<double>(phase.name.size()) + 6)
            svg << "<text x=\"" << x0 + 3 << "\" y=\"" << phase_top + phase_height / 2 + 4 << "\">"
                << name << "</text>\n";
    }
    svg << "</g>\n<g class=\"brick-windows\">\n";
    for (const BrickWindow& window : in.brick_windows) {
        const double x0 = x(window.first_ms);
        // The shading runs from y 26 to 68, just short of the ticks at 70, and is translucent so
        // that the phase names show through.
        svg << "<rect class=\"brick-window\" x=\"" << x0 << "\" y=\"" << phase_top - 4
            << "\" width=\"" << std::max(2.0, x(window.end_ms) - x0) << "\" height=\""
            << phase_height + 8 << "\" fill=\"" << brick_colour
            << "\" fill-opacity=\"0.45\"><title>a cut from "
            << markup_escaped(format_ms(window.first_ms)) << " to "
            << markup_escaped(format_ms(window.end_ms)) << " leaves a board that does not start ("
            << window.failing << " failing cuts)</title></rect>\n";
    }
    svg << "</g>\n<g class=\"cuts\">\n";
    for (const TimelineCut& cut : in.cuts) {
        // A short tick ends at y 84, a tall one at 96, which leaves 16 px to the axis.
        const int h = cut.board_starts ? tick_height : brick_tick_height;
        svg << "<line class=\"" << (cut.board_starts ? "cut starts" : "cut bricks") << "\" x1=\""
            << x(cut.at_ms) << "\" x2=\"" << x(cut.at_ms) << "\" y1=\"" << tick_top << "\" y2=\""
            << tick_top + h << "\" stroke=\""
            << (cut.board_starts ? safe_tick_colour : brick_colour) << "\" stroke-width=\""
            << (cut.board_starts ? 1 : 2) << "\"><title>cut at "
            << markup_escaped(format_ms(cut.at_ms))
            << (cut.board_starts ? ": the board starts" : ": the board does not start")
            << "</title></line>\n";
    }
    svg << "</g>\n<g class=\"axis\">\n";
    svg << "<line x1=\"" << left << "\" x2=\"" << left + strip_width << "\" y1=\"" << axis_top
        << "\" y2=\"" << axis_top << "\" stroke=\"#444\"/>\n";
    constexpr int ticks = 8;
    for (int i = 0; i <= ticks; ++i) {
        const double ms = span * i / ticks;
        const double tx = x(ms);
        // The two end labels are anchored inwards, so they do not run off the picture's edges.
        const char* anchor = i == 0 ? "start" : i == ticks ? "end" : "middle";
        svg << "<line x1=\"" << tx << "\" x2=\"" << tx << "\" y1=\"" << axis_top << "\" y2=\""
            << axis_top + 4 << "\" stroke=\"#444\"/><text x=\"" << tx << "\" y=\"" << axis_top + 16
            << "\" text-anchor=\"" << anchor << "\">" << markup_escaped(format_ms(ms))
            << "</text>\n";
    }
    // The group is moved to (10, 150), so the key's coordinates count from there and its marks
    // reach upwards with negative y.
    svg << "</g>\n<g class=\"key\" transform=\"translate(" << left << "," << height - 6 << ")\">\n"
        << "<line x1=\"0\" x2=\"0\" y1=\"-9\" y2=\"0\" stroke=\"" << safe_tick_colour
        << "\"/><text x=\"6\" y=\"0\">a cut after which the board starts</text>\n"
        << "<line x1=\"300\" x2=\"300\" y1=\"-9\" y2=\"0\" stroke=\"" << brick_colour
        << "\" stroke-width=\"2\"/><text x=\"306\" y=\"0\">a cut that bricks the board</text>\n"
        << "<rect x=\"560\" y=\"-9\" width=\"14\" height=\"9\" fill=\"" << brick_colour
        << "\" fill-opacity=\"0.45\"/><text x=\"580\" y=\"0\">where a cut bricks it</text>\n"
        << "</g>\n</svg>\n";
    return svg.str();
}

}  // namespace kovpreflight
