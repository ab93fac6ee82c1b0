// The preflight for a person: the verdict first, one line per check, the
// reasons, and the replay lines of the first failing cuts.
#include <sstream>

#include "preflight.h"

namespace kovpreflight {

namespace {

// The cap holds down the replay lines alone: the count of failing cuts is taken over the whole
// list, so the closing line can tell how many were left out.
constexpr size_t replays_shown = 3;

// ANSI colours: green, yellow, red, and dim for what is only told.
const char* colour_of(Status status) {
    // There is no default label: each listed status returns from inside the switch, and the empty
    // string after it serves a value outside the list, which then prints uncoloured.
    switch (status) {
        case Status::pass:
            return "\x1b[32m";
        case Status::warn:
            return "\x1b[33m";
        case Status::fail:
            return "\x1b[31m";
        case Status::info:
        case Status::skipped:
            return "\x1b[2m";
    }
    return "";
}

// The same three hues as for a check, with the bold attribute "1;" in front, so the verdict line
// stands out from the list below it.
const char* colour_of(Verdict verdict) {
    switch (verdict) {
        case Verdict::safe:
            return "\x1b[1;32m";
        case Verdict::risky:
            return "\x1b[1;33m";
        case Verdict::will_fail:
            return "\x1b[1;31m";
    }
    return "";
}

const char* verdict_words(Verdict verdict) {
    switch (verdict) {
        case Verdict::safe:
            return "SAFE: the update completes and no power cut leaves the board unable to start";
        case Verdict::risky:
            return "RISKY: the update completes, but a power cut can brick the board or a warning "
                   "applies";
        case Verdict::will_fail:
            return "WILL FAIL: the utility would refuse the image or the update would fail";
    }
    return "";
}

// Text as long as the width or longer comes back whole, so a long title pushes its line to the
// right and loses nothing. With width 7, "pass" gains three spaces.
std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::string preflight_text(const Preflight& p, bool colours) {
    // Empty without colours, so that the output then holds no escape sequence from this function,
    // not even a lone reset.
    const std::string reset = colours ? "\x1b[0m" : "";
    std::ostringstream out;
    out << (colours ? colour_of(p.verdict) : "") << verdict_words(p.verdict) << reset << "\n";
    // The status is padded before the colour codes go round it; padding the coloured string would
    // count the invisible bytes and break the columns.
    for (const Check& c : p.checks)
        out << "  " << (colours ? colour_of(c.status) : "") << padded(status_name(c.status), 7)
            << reset << " " << padded(c.title, 20) << " " << c.line << "\n";
    bool any = false;
    for (const Check& c : p.checks)
        for (const std::string& reason : c.reasons) {
            // The heading waits for the first reason, so a preflight without reasons prints no
            // empty section.
            if (!any) out << "reasons:\n";
            any = true;
            out << "  " << (colours ? colour_of(c.status) : "") << "- " << reset << reason << "\n";
        }
    // A cut counts as failing when it carries a replay line. The total is needed twice: to leave
    // early when there is none, and for the remainder at the end.
    size_t failing = 0;
    for (const Cut& cut : p.cuts)
        if (cut.replay) ++failing;
    if (failing == 0) return out.str();
    out << "failing cuts, each replayed by its line (--keep DIR keeps the copies they name):\n";
    size_t shown = 0;
    for (const Cut& cut : p.cuts) {
        if (!cut.replay || shown == replays_shown) continue;
        ++shown;
        char at[48];
        // Three decimals keep whole microseconds: 1234567 becomes "1234.567 ms".
        std::snprintf(at, sizeof at, "%.3f ms", static_cast<double>(cut.cut_us) / 1000.0);
        out << "  at " << at << " (" << cut.phase << "): " << *cut.replay << "\n";
    }
    // With five failing cuts, three are printed and this line says "and 2 more".
    if (failing > shown) out << "  and " << failing - shown << " more, every one in --json\n";
    return out.str();
}

}  // namespace kovpreflight
