// The checks of what the update does to the flash: what changes, the boot
// block, the dry run's outcome and the exposure to a power cut; and the
// units for the maps.
#include "check_lines.h"

#include <algorithm>
#include <cstdio>

#include "check_text.h"
#include "kovimg/flash_regions.h"
#include "kovimg/rom_layout.h"

namespace kovpreflight {

namespace {

constexpr uint32_t unit_size = kovimg::unit_size;

// The units of the boot block on the path taken.
std::vector<uint32_t> boot_block_units(const Findings& f) {
    // The min keeps the subtraction from wrapping when the boot block size exceeds the flash. A 64
    // KiB boot block in a 512 KiB flash starts at offset 70000h and gives 16 units, FFFF0000h to
    // FFFFF000h; a size of 0 gives an empty list, which callers must expect before they use
    // front() or back().
    std::vector<uint32_t> units;
    const uint32_t size = f.board.flash_size;
    const uint32_t first = size - std::min(size, f.areas.boot_block_size);
    for (uint32_t o = first; o < size; o += unit_size) units.push_back(base_address(size) + o);
    return units;
}

// Both buffers must reach offset + unit_size, since nothing is checked here. The callers compare
// the image's size with the flash's first and do not call this when they differ.
bool unit_differs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t offset) {
    return !std::equal(a.begin() + offset, a.begin() + offset + unit_size, b.begin() + offset);
}

// Walks the flash once, unit by unit, and gathers two independent results: how many units change
// in each region, and which refused units the update would have to write. The line reports both
// next to the kept ranges of the two paths; a refused unit outside the kept ranges is what makes
// the check fail.
Check changes_check(const Findings& f) {
    Check c = make_check("changes", "what changes");
    const uint32_t size = f.board.flash_size;
    const kovimg::RegionSizes regions{f.areas.boot_block_size, f.areas.nvram_size};
    unsigned boot = 0, nvram = 0, rest = 0;
    const std::vector<verdict::AddressRange> kept =
        f.areas.kept.value_or(std::vector<verdict::AddressRange>{});
    const uint32_t base = base_address(size);
    std::vector<uint32_t> in_way;
    for (uint32_t o = 0; o < size; o += unit_size) {
        // Kept units drop out before anything else is looked at, so a locked block inside a kept
        // range is no obstacle and its differences are not counted as changes.
        if (in_ranges(kept, base + o)) continue;
        if (std::find(f.unwritable.begin(), f.unwritable.end(), base + o) != f.unwritable.end())
            in_way.push_back(base + o);
        // This comes after the test for refused units, so those are gathered even when the image
        // has the wrong size. It also has to come before the region count, because the comparison
        // reads both buffers at the same offset.
        if (f.request->image.size() != size || !unit_differs(f.before, f.request->image, o))
            continue;
        switch (kovimg::region_of(size, o, regions)) {
            case kovimg::Region::boot_block:
                ++boot;
                break;
            case kovimg::Region::nvram:
                ++nvram;
                break;
            case kovimg::Region::rest:
                ++rest;
                break;
        }
    }
    // The text in brackets describes the path not taken, so that a reader can see what switching
    // paths would keep.
    const bool offered = f.board.service.mode != sim::ServiceMode::none;
    const std::string other =
        !offered ? std::string("there is no service path")
        : f.areas.through_service
            ? "the direct path would keep " + kept_text(f.areas.kept_direct)
            : "the service path would keep " + kept_text(f.areas.kept_service);
    c.line = "kept " + kept_text(f.areas.kept) + " on the " +
             (f.areas.through_service ? "service" : "direct") + " path (" + other + "); " +
             (f.request->image.size() != size
                  ? std::string("the image is not the flash's size, no unit changes")
                  : std::to_string(boot + nvram + rest) + " units change: " + std::to_string(boot) +
                        " boot block, " + std::to_string(nvram) + " NVRAM, " +
                        std::to_string(rest) + " rest") +
             "; " + std::to_string(erase_count(f)) + " erases, " +
             std::to_string(program_count(f)) +
             (f.areas.through_service ? " bytes written" : " programs") + ", " +
             time_text(f.dry.machine.simulated_us) + " on the part";
    // The line names all refused units, kept ones included; the failure below names just those in
    // the way.
    if (!f.unwritable.empty()) c.line += "; the part refuses " + unit_ranges(f.unwritable);
    if (!in_way.empty())
        fail(c, "the part does not let the update write " + unit_ranges(in_way) +
                    " (a locked block), which the options do not keep");
    return c;
}

// Decides in a fixed order: an image of the wrong size cannot be compared, a kept boot block is
// judged by whether the image brings a different one, an update that does not complete gets no
// warning here, and what remains is a real rewrite.
Check boot_block_check(const Findings& f) {
    Check c = make_check("boot-block", "boot block");
    const std::vector<uint32_t> units = boot_block_units(f);
    const uint32_t base = base_address(f.board.flash_size);
    const std::vector<verdict::AddressRange> kept =
        f.areas.kept.value_or(std::vector<verdict::AddressRange>{});
    std::vector<uint32_t> differing;
    const bool same_size = f.request->image.size() == f.board.flash_size;
    for (uint32_t u : units)
        if (same_size && unit_differs(f.before, f.request->image, u - base)) differing.push_back(u);
    // The units are contiguous, so the block counts as kept when the start addresses of its first
    // and last unit both lie in kept ranges. The test for an empty list must stay first, as
    // front() and back() need an element.
    const bool boot_kept =
        !units.empty() && in_ranges(kept, units.front()) && in_ranges(kept, units.back());
    const std::string range = units.empty() ? std::string("(none)") : unit_ranges(units);
    if (!same_size) {
        c.line = range + ": the image is not the flash's size, so no boot block can be compared";
        return c;
    }
    if (boot_kept) {
        if (differing.empty()) {
            c.status = Status::pass;
            c.line = range + " kept by /-B; the image's is the same as the board's";
        } else {
            c.line = range + " kept by /-B; the image's differs in " + unit_ranges(differing);
            warn(c, "the image brings a new boot block (" + unit_ranges(differing) +
                        " differ) that /-B keeps out: the board keeps its old one");
        }
        return c;
    }
    const std::string differs =
        "the image's differs in " +
        (differing.empty() ? std::string("no unit") : unit_ranges(differing));
    // An update the utility does not carry through rewrites no boot block
    // on purpose; the dry run's check tells what it left.
    if (!f.completed) {
        c.line = range + " not kept, but the update does not complete; " + differs;
        return c;
    }
    // The warning is given even when no unit differs: the risk comes from rewriting the block, not
    // from new contents in it.
    c.line = range + " rewritten by the update; " + differs;
    warn(c, "the update rewrites the boot block " + range +
                ": a cut during it leaves the board unable to start");
    return c;
}

// Judges the run in three stages, each of which needs the one before: the run must end by exit or
// reset, the utility must have completed the update, and the flash left behind must be the
// expected one. The first two stages return early, so a run that was stopped is not also blamed
// for its contents.
Check dry_run_check(const Findings& f) {
    Check c = make_check("dry-run", "dry run");
    const sim::RunOutcome& o = f.dry.outcome;
    const std::string said = o.end_message ? quoted(*o.end_message) : std::string("nothing");
    if (o.end != sim::RunEnd::exit && o.end != sim::RunEnd::reset) {
        c.line = std::string("stopped by ") + sim::run_end_name(o.end) + ": " + o.message;
        fail(c, "the update does not end by itself: " + std::string(sim::run_end_name(o.end)) +
                    (o.message.empty() ? "" : ", " + o.message));
        return c;
    }
    if (!f.completed) {
        c.line = "ends with " + said + "; " +
                 (f.verdict.flash_changed ? verdict::summary(f.verdict)
                                          : std::string("the flash is as it was"));
        fail(c, "the utility ends with " + said +
                    (f.verdict.flash_changed ? ", the flash changed" : ""));
        return c;
    }
    // matches_image has to be true outright, while kept_intact merely must not be false.
    const bool as_expected = f.verdict.matches_image == true && f.verdict.kept_intact != false;
    c.line = "ends with " + said +
             (f.records.asks_before_writing ? " (after Enter at the MAC warning)" : "") + "; " +
             verdict::summary(f.verdict);
    // Pass is set before the two tests below, which are independent: wrong contents and a board
    // that would not start can both be reported for one run.
    c.status = Status::pass;
    if (!as_expected)
        fail(c,
             "the flash afterwards is not the image outside the kept areas and the board's "
             "contents inside them");
    if (!f.verdict.start.would_start) fail(c, "the board would not start after the update");
    return c;
}

// Without a measurement the check is skipped and gives the reason, rather than passing on counts
// that mean nothing.
Check exposure_check(const Findings& f) {
    Check c = make_check("exposure", "power cut");
    const Exposure& e = f.exposure;
    if (!e.measured) {
        c.status = Status::skipped;
        c.line = "not measured: " + e.not_measured;
        return c;
    }
    // The window is held in microseconds and shown in milliseconds with one decimal: 12345 becomes
    // "12.3 ms".
    char window[32];
    std::snprintf(window, sizeof window, "%.1f ms", static_cast<double>(e.window_us) / 1000.0);
    c.line = std::to_string(e.cuts.size()) + " cuts over the " + time_text(e.run_us) +
             " run: " + std::to_string(e.failing) +
             " leave the board unable to start (a window of " + window + "), " +
             std::to_string(e.incomplete_after) +
             " start but leave a flash a second run cannot complete";
    // The two kinds of bad cut are warned about separately, since a board that no longer starts
    // and a board that starts but cannot finish a second run are counted apart.
    c.status = Status::pass;
    if (e.failing > 0)
        warn(c, "a cut in " + std::string(window) +
                    " of the update leaves the board unable to start (" +
                    std::to_string(e.failing) + " of " + std::to_string(e.cuts.size()) + " cuts)");
    if (e.incomplete_after > 0)
        warn(c, std::to_string(e.incomplete_after) +
                    " cuts leave a board that starts but a flash from which a second run does "
                    "not complete the update");
    return c;
}

}  // namespace

// The direct path takes the machine's own counter of erase operations. The service path adds up
// the "erased" counts of the units in the report, so the report must hold "units" with a number in
// each entry.
uint64_t erase_count(const Findings& f) {
    if (!f.areas.through_service) return f.dry.machine.erase_operations;
    uint64_t count = 0;
    for (const nlohmann::json& unit : f.dry.report["units"])
        count += unit["erased"].get<uint64_t>();
    return count;
}

// The unit of the result depends on the path: program operations on the direct path, the sum of
// the "programmed" counts on the service path. That is why changes_check labels the number
// "programs" or "bytes written".
uint64_t program_count(const Findings& f) {
    if (!f.areas.through_service) return f.dry.machine.program_operations;
    uint64_t count = 0;
    for (const nlohmann::json& unit : f.dry.report["units"])
        count += unit["programmed"].get<uint64_t>();
    return count;
}

std::vector<Check> make_checks(const Findings& f) {
    std::vector<Check> checks = image_checks(f);
    // The order here is the order of the result, after the image checks. Elements of a braced list
    // are const, so each is copied into c before it can be moved on.
    for (Check c : {changes_check(f), boot_block_check(f), dry_run_check(f), exposure_check(f)})
        checks.push_back(std::move(c));
    return checks;
}

std::vector<Unit> unit_list(const Findings& f) {
    std::vector<Unit> units;
    const uint32_t size = f.board.flash_size;
    const uint32_t base = base_address(size);
    const kovimg::RegionSizes regions{f.areas.boot_block_size, f.areas.nvram_size};
    const std::vector<verdict::AddressRange> kept =
        f.areas.kept.value_or(std::vector<verdict::AddressRange>{});
    // With an image of another size no unit is marked as changing, and the comparison, which would
    // read past a shorter image, is not reached.
    const bool same_size = f.request->image.size() == size;
    for (uint32_t o = 0; o < size; o += unit_size) {
        Unit u;
        u.address = base + o;
        u.region = kovimg::region_class(kovimg::region_of(size, o, regions));
        u.kept = in_ranges(kept, u.address);
        u.changes = !u.kept && same_size && unit_differs(f.before, f.request->image, o);
        u.unwritable =
            std::find(f.unwritable.begin(), f.unwritable.end(), u.address) != f.unwritable.end();
        // The report's units are matched by position, counted from the bottom of the flash: with 4
        // KiB units, offset 70000h is entry 112. Units past the end of a shorter report keep the
        // counts a fresh Unit has.
        const size_t index = o / unit_size;
        const nlohmann::json& counted = f.dry.report["units"];
        if (index < counted.size()) {
            u.erased = counted[index]["erased"].get<uint64_t>();
            u.programmed = counted[index]["programmed"].get<uint64_t>();
        }
        units.push_back(u);
    }
    return units;
}

}  // namespace kovpreflight
