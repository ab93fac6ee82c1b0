/*
 * Builds one HTML page as a string: html_report reads the JSON document into a ReportInput, then
 * passes it with one string stream to the section writers. They append to that stream and return
 * nothing, so the order of the calls is the order on the page. Text taken from the document goes
 * through e() on its way into the markup, while numbers, hex addresses and finished SVG go in as
 * they are. The flash maps come from the raw bytes in ReportPictures, the timeline from the
 * ReportInput.
 */
#include "report_html.h"

#include <algorithm>
#include <sstream>

#include "kovimg/flash_map_svg.h"
#include "kovimg/image_map.h"
#include "kovsim/run_map.h"
#include "report_input.h"
#include "report_markup.h"
#include "report_timeline.h"

namespace kovpreflight {
namespace {

// The selectors must match the class names written further down: "safe", "risky" and "will-fail"
// come out of verdict_class and effect_name, so a renamed effect loses its colour here without any
// error. The text goes into the style element unescaped, which works because it is a fixed
// literal.
const char* const style_sheet = R"(
body { font-family: sans-serif; margin: 24px; color: #222; max-width: 1320px; }
h1 { font-size: 20px; margin: 0 0 8px; }
h2 { font-size: 16px; margin: 28px 0 8px; border-bottom: 1px solid #ccc; }
.verdict { display: inline-block; font-size: 22px; font-weight: bold; padding: 4px 14px;
           border-radius: 4px; color: white; }
.verdict.safe { background: #2e7d4f; }
.verdict.risky { background: #b7791f; }
.verdict.will-fail { background: #b03a2e; }
table { border-collapse: collapse; margin: 4px 0; }
th, td { border: 1px solid #ccc; padding: 3px 8px; text-align: left; vertical-align: top;
         font-size: 13px; }
th { background: #f0f0f0; }
tr.risky td.effect { color: #8a5a10; font-weight: bold; }
tr.will-fail td.effect { color: #b03a2e; font-weight: bold; }
.maps { display: flex; flex-wrap: wrap; gap: 24px; align-items: flex-start; }
.maps figure { margin: 0; }
code { font-size: 12px; word-break: break-all; }
.meta { font-size: 13px; color: #444; }
)";

std::string e(const std::string& text) {
    return markup_escaped(text);
}

// A space in a class attribute separates two classes, so "will fail" has to become "will-fail" to
// match its one selector. A verdict already written with the hyphen passes unchanged.
std::string verdict_class(const std::string& verdict) {
    std::string css = verdict;
    std::replace(css.begin(), css.end(), ' ', '-');
    return css;
}

// The pictures are written as SVG documents; inside a page they stand as
// elements, without the XML declaration and the namespace, which the HTML
// parser gives an <svg> element by itself.
std::string inline_svg(const std::string& svg) {
    // Everything in front of the svg tag is dropped, the XML declaration included. Text without
    // such a tag is passed on whole.
    const size_t at = svg.find("<svg");
    std::string element = at == std::string::npos ? svg : svg.substr(at);
    const std::string xmlns = " xmlns=\"http://www.w3.org/2000/svg\"";
    // Only the first match is erased, which is the one on the outer element when that element
    // declares the namespace. The search needs this exact spelling, with double quotes and one
    // leading space.
    if (const size_t ns = element.find(xmlns); ns != std::string::npos)
        element.erase(ns, xmlns.size());
    return element;
}

// The kept ranges as the one stretch the run map shades: its top distance
// and length. Kept areas lie one above the other at the top of the part.
kovsim::ReservedRange reserved_stretch(const std::vector<KeptRange>& kept) {
    // With nothing kept, the default range goes to the run map.
    if (kept.empty()) return {};
    uint32_t first = kept.front().first, last = kept.front().last;
    // The loop takes the lowest first and the highest last address, so the order of the ranges
    // does not matter. A gap between two ranges would be shaded along with them.
    for (const KeptRange& range : kept) {
        first = std::min(first, range.first);
        last = std::max(last, range.last);
    }
    // The distance is counted down from 4 GiB, which does not fit in 32 bits, hence the 64-bit
    // constant and the cast back. A range from FFFC0000 to FFFFFFFF gives a distance of 0x40000
    // and a length of 0x40000; the 1 is added because both ends belong to the range.
    return {static_cast<uint32_t>(0x1'0000'0000ull - first), last - first + 1};
}

void checks_table(std::ostringstream& html, const ReportInput& in) {
    html << "<h2>Checks</h2>\n<table class=\"checks\">\n"
         << "<tr><th>check</th><th>result</th><th>verdict</th><th>why</th></tr>\n";
    for (const CheckLine& check : in.checks) {
        // The effect, not the status, picks the row's class and so its colour: "pass" and "info"
        // both have the effect "none" and show a dash in the verdict column.
        const std::string effect = effect_name(check.effect);
        html << "<tr class=\"check " << verdict_class(effect) << "\" data-check=\"" << e(check.id)
             << "\"><td>" << e(check.title) << "</td><td>" << e(check.status)
             << "</td><td class=\"effect\">" << e(check.effect == CheckEffect::none ? "-" : effect)
             << "</td><td>" << e(check.line) << "</td></tr>\n";
    }
    html << "</table>\n";
}

void changes_table(std::ostringstream& html, const ReportInput& in) {
    html << "<h2>What changes</h2>\n";
    html << "<p class=\"meta\">kept: ";
    if (in.kept.empty()) html << "nothing";
    // The separator is written before every item but the first, so the list needs no trimming at
    // the end. The other lists in this file work the same way.
    for (size_t i = 0; i < in.kept.size(); ++i)
        html << (i ? ", " : "") << e(in.kept[i].area) << " " << hex_address(in.kept[i].first) << "-"
             << hex_address(in.kept[i].last);
    html << "</p>\n";
    html << "<table class=\"changes\">\n<tr><th>region</th><th>units that change</th>"
            "<th>ranges</th></tr>\n";
    for (const RegionChange& change : in.changes) {
        // The unit count comes from the document's own totals and the ranges from its unit list. A
        // region without changes still gets its row, with a count of 0 and an empty range cell.
        html << "<tr><td>" << e(change.region) << "</td><td>" << change.units << "</td><td>";
        for (size_t i = 0; i < change.ranges.size(); ++i)
            html << (i ? ", " : "") << hex_address(change.ranges[i].first) << "-"
                 << hex_address(change.ranges[i].second);
        html << "</td></tr>\n";
    }
    html << "</table>\n";
    if (!in.unwritable.empty()) {
        html << "<p class=\"unwritable\">units the part does not let the update write: ";
        for (size_t i = 0; i < in.unwritable.size(); ++i)
            html << (i ? ", " : "") << hex_address(in.unwritable[i]);
        html << "</p>\n";
    }
}

void exposure_section(std::ostringstream& html, const ReportInput& in) {
    html << "<h2>Exposure to a power cut</h2>\n";
    // Without a campaign the cut list says nothing about the board, so the section gives the
    // reason and stops before the strip and the table; an empty strip could be read as a good
    // result.
    if (!in.measured) {
        html << "<p>no campaign ran: " << e(in.not_measured) << "</p>\n";
        return;
    }
    // A missing window and one of zero length both lead to the second sentence.
    if (in.window_ms && *in.window_ms > 0)
        html << "<p>a cut leaves the board unable to start during " << e(format_ms(*in.window_ms))
             << " of the run's simulated time</p>\n";
    else
        html << "<p>no cut of the campaign leaves the board unable to start</p>\n";
    // The strip is drawn whenever a campaign ran, also when each cut left the board able to start.
    html << timeline_svg(in);
    // The short phases are too narrow on the strip to carry their names.
    html << "<p class=\"meta phases\">phases:";
    for (size_t i = 0; i < in.phases.size(); ++i)
        html << (i ? ";" : "") << " " << e(in.phases[i].name) << " "
             << e(format_ms(in.phases[i].first_ms)) << " to " << e(format_ms(in.phases[i].end_ms));
    html << "</p>\n";
    // The pointers refer to elements of in.cuts, which stays unchanged while this function runs,
    // so the cuts and their problem lists need not be copied. Collecting them first lets the table
    // be left out when it would have no rows.
    std::vector<const TimelineCut*> bricking;
    for (const TimelineCut& cut : in.cuts)
        if (!cut.board_starts) bricking.push_back(&cut);
    if (bricking.empty()) return;
    html << "<table class=\"bricking-cuts\">\n<tr><th>cut at</th><th>phase</th><th>why the "
            "board would not start</th><th>replay</th></tr>\n";
    for (const TimelineCut* cut : bricking) {
        html << "<tr><td>" << e(format_ms(cut->at_ms)) << "</td><td>" << e(cut->phase)
             << "</td><td>";
        for (size_t i = 0; i < cut->problems.size(); ++i)
            html << (i ? "; " : "") << e(cut->problems[i]);
        html << "</td><td><code>" << e(cut->replay) << "</code></td></tr>\n";
    }
    html << "</table>\n";
}

}  // namespace

std::string html_report(const nlohmann::json& document, const ReportPictures& pictures) {
    // The document is read in full before any markup is written, so a missing key throws here and
    // no half-built page comes back.
    const ReportInput in = read_report_input(document);
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<title>Preflight: " << e(in.image_name) << " on " << e(in.board) << "</title>\n"
         << "<style>" << style_sheet << "</style>\n</head>\n<body>\n"
         << "<h1>Preflight of " << e(in.image_name) << " on " << e(in.board) << "</h1>\n"
         << "<p class=\"meta\">command tail <code>" << e(in.command_tail) << "</code>, "
         << e(in.build) << " build; image SHA-256 <code>" << e(in.image_sha256) << "</code></p>\n"
         << "<p>verdict: <span id=\"verdict\" class=\"verdict " << e(verdict_class(in.verdict))
         << "\">" << e(in.verdict) << "</span></p>\n";
    if (!in.reasons.empty()) {
        html << "<ul class=\"reasons\">\n";
        for (const std::string& reason : in.reasons) html << "<li>" << e(reason) << "</li>\n";
        html << "</ul>\n";
    }
    // Path and outcome are sentences put together by read_report_input; an empty one leaves no
    // empty paragraph behind.
    if (!in.path.empty()) html << "<p>" << e(in.path) << "</p>\n";
    if (!in.outcome.empty()) html << "<p>dry run: " << e(in.outcome) << "</p>\n";
    checks_table(html, in);
    changes_table(html, in);

    html << "<h2>The flash before and after</h2>\n<div class=\"maps\">\n";
    // Each map depends on its own span alone, so a preflight without a dry run result can still
    // show the flash before the update.
    if (!pictures.flash_before.empty()) {
        const std::vector<uint8_t> before(pictures.flash_before.begin(),
                                          pictures.flash_before.end());
        // The region sizes come from the document, the contents from the flash bytes. The map's
        // own heading is kept behind the prefix, so this line must run before the map is drawn.
        kovimg::FlashMap map = kovimg::image_flash_map(before, {in.boot_block_size, in.nvram_size});
        map.heading = "before: the board's flash, " + map.heading;
        html << "<figure class=\"map before\">\n"
             << inline_svg(kovimg::flash_map_svg(map)) << "</figure>\n";
    }
    if (!pictures.flash_after.empty()) {
        const auto size = static_cast<uint32_t>(pictures.flash_after.size());
        // The run map is given an object with the per-unit records under "units", so the array is
        // wrapped again under that key. The part's size is taken from the length of the flash
        // contents.
        const nlohmann::json activity = {{"units", in.units}};
        const kovimg::FlashMap map = kovsim::run_flash_map(
            activity, size, reserved_stretch(in.kept), "after: what the dry run did to each unit",
            {pictures.flash_after, pictures.image});
        html << "<figure class=\"map after\">\n"
             << inline_svg(kovimg::flash_map_svg(map)) << "</figure>\n";
    }
    html << "</div>\n";
    // This comes after the maps' closing div; inside it, the section would become one more item of
    // the flex row.
    exposure_section(html, in);
    html << "</body>\n</html>\n";
    return html.str();
}

}  // namespace kovpreflight
