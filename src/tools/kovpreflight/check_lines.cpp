/*
 * Turns the findings about one firmware update, dry run included, into nine checks, each with a
 * status, a one-line account and the reasons for a warning or failure. make_checks calls the
 * builders in a fixed order; they share nothing but the Findings, which they only read, so none
 * depends on another's result. Within a builder the order matters: a pass is set first, then warn
 * and fail raise it. Beside the checks, unit_list describes the flash unit by unit under the same
 * rules for kept and changed units, and shown_field takes a labelled value from the run's screen
 * or console. The text helpers at the top and the end give sizes, times and address ranges one
 * form throughout.
 */
#include "check_lines.h"

#include <algorithm>
#include <cstdio>

#include "kovimg/flash_regions.h"
#include "kovimg/rom_layout.h"

namespace kovpreflight {

namespace {

constexpr uint32_t unit_size = kovimg::unit_size;
// Compared for equality with the part name the run showed, so the odd spelling has to stay: with
// another one, parts_check and part_refused would no longer recognise an unsupported part.
const std::string unknown_part = "Unknow Flash";

// Two digits and the terminating zero fit the buffer for any byte; 0x08 gives "08".
std::string hex2(uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Both ends of a range are inclusive. An empty list reads "nothing", which says that no area is
// kept; kept_text uses "not known" for the case where that could not be told.
std::string range_list(const std::vector<verdict::AddressRange>& ranges) {
    if (ranges.empty()) return "nothing";
    std::string text;
    for (size_t i = 0; i < ranges.size(); ++i)
        text += (i ? ", " : "") + ranges[i].name + " " + verdict::hex_address(ranges[i].first) +
                "-" + verdict::hex_address(ranges[i].last);
    return text;
}

std::string kept_text(const std::optional<std::vector<verdict::AddressRange>>& kept) {
    return kept ? range_list(*kept) : "not known";
}

// Consecutive unit addresses as ranges: "FFFFC000-FFFFFFFF".
std::string unit_ranges(const std::vector<uint32_t>& units) {
    // The addresses must be in ascending order, as a run grows only while the next one is exactly
    // one unit higher. FFFFC000, FFFFD000 and FFFFF000 give "FFFFC000-FFFFDFFF,
    // FFFFF000-FFFFFFFF"; an empty list gives an empty text.
    std::string text;
    for (size_t i = 0; i < units.size();) {
        size_t j = i;
        while (j + 1 < units.size() && units[j + 1] == units[j] + unit_size) ++j;
        // For the topmost unit the sum wraps in 32 bits, and the result is still right: FFFFF000 +
        // 1000 is 0, less 1 is FFFFFFFF.
        text += (text.empty() ? "" : ", ") + verdict::hex_address(units[i]) + "-" +
                verdict::hex_address(units[j] + unit_size - 1);
        // j is the last unit of the run just written, so the next run starts after it.
        i = j + 1;
    }
    return text;
}

// A record without code bytes is told apart from no record at all: "(no code)" with its address
// against "none".
std::string code_text(const std::optional<MacRecordSeen>& record) {
    if (!record) return "none";
    return (record->code.empty() ? std::string("(no code)") : hex_bytes(record->code)) + " at " +
           verdict::hex_address(record->address);
}

// Only the code bytes count, not the address: a record that moves but keeps its code is the same.
// Two absent records are the same too, an absent and a present one are not.
bool same_code(const std::optional<MacRecordSeen>& a, const std::optional<MacRecordSeen>& b) {
    return a.has_value() == b.has_value() && (!a || a->code == b->code);
}

// "KDMO 102", with the version the check reads when the digits are no
// plain decimal number: "KDMO 1A2 (version 122)".
std::string identity_text(const IdentityBlock& block) {
    // The version is padded to three digits before the comparison, so digits "007" with version 7
    // match and add nothing. For "1A2" with version 122 the texts differ and the version is added.
    const std::string digits = printable(block.digits);
    char plain[8];
    std::snprintf(plain, sizeof plain, "%03u", block.version);
    return printable(block.identity) + " " + digits +
           (digits == plain ? std::string() : " (version " + std::to_string(block.version) + ")");
}

// The status stays at the default Check gives it. Several builders rely on this when they have
// only something to tell and neither pass nor warn.
Check make(const char* id, const char* title) {
    Check c;
    c.id = id;
    c.title = title;
    return c;
}

// A warning never lowers a failure, but it does replace a pass. A builder therefore has to set
// pass before its first warn or fail; set afterwards, it would hide them while their reasons
// stayed in the list.
void warn(Check& c, const std::string& reason) {
    if (c.status != Status::fail) c.status = Status::warn;
    c.reasons.push_back(reason);
}

void fail(Check& c, const std::string& reason) {
    c.status = Status::fail;
    c.reasons.push_back(reason);
}

bool on_direct_path(const Findings& f) {
    return !f.areas.through_service;
}

// The units of the boot block on the path taken.
std::vector<uint32_t> boot_block_units(const Findings& f) {
    std::vector<uint32_t> units;
    const uint32_t size = f.board.flash_size;
    // The min keeps the subtraction from wrapping when the boot block is given as larger than the
    // flash; the whole flash then counts as boot block. With 256K of flash and a boot block of
    // 0x4000 the offsets are 3C000, 3D000, 3E000 and 3F000, in the ascending order unit_ranges
    // needs.
    const uint32_t first = size - std::min(size, f.areas.boot_block_size);
    for (uint32_t o = first; o < size; o += unit_size) units.push_back(base_address(size) + o);
    return units;
}

// Both vectors must reach offset + unit_size, which is not tested here. The callers compare the
// image's size with the flash size first and call this only when they are equal.
bool unit_differs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t offset) {
    return !std::equal(a.begin() + offset, a.begin() + offset + unit_size, b.begin() + offset);
}

// Tells the path and judges nothing, so the status keeps its default. The service path is asked
// for first: where a service is offered and the run still does not use it, the line names /O as
// the cause.
Check path_check(const Findings& f) {
    Check c = make("path", "path");
    const bool offered = f.board.service.mode != sim::ServiceMode::none;
    if (f.areas.through_service)
        c.line = "service: the firmware offers its flash service, which writes the part";
    else if (offered)
        c.line = "direct: /O sends the run to the hardware, beside the firmware's service";
    else
        c.line = "direct: the firmware offers no flash service; the utility drives the part itself";
    return c;
}

Check parts_check(const Findings& f) {
    Check c = make("parts", "parts");
    c.status = Status::pass;
    const Request& r = *f.request;
    const std::string& chipset = f.chipset_line;
    const std::string& shown = f.part_shown;
    // The size code sits at offset F479, so f000 has to hold the segment at least up to there.
    const uint8_t code = f.f000[kovimg::size_code_offset];
    const uint32_t code_size = kovimg::size_for_code(code);
    // The service path checks the file against the size code, the direct
    // path against the part it identified.
    const uint32_t wanted = f.areas.through_service ? code_size : f.board.flash_size;
    c.line = (chipset.empty() ? std::string() : "chipset " + quoted(chipset) + ", ") + "part " +
             (f.board.flash.part.empty() ? std::string("plain ROM") : f.board.flash.part) +
             (shown.empty() ? std::string() : " shown as " + quoted(shown)) + ", file " +
             size_text(r.image.size()) + " against ROM " + size_text(f.board.flash_size) +
             ", size code " + hex2(code) + "h (" +
             (code_size ? size_text(code_size) : std::string("no size")) + ")";
    // A size code that names no size makes wanted 0 on the service path. Any image that is not
    // empty then fails here, and the reason reads "size code names 0 bytes".
    if (r.image.size() != wanted)
        fail(c, "the image holds " + size_text(r.image.size()) + ", the " +
                    (f.areas.through_service ? "size code names " : "part holds ") +
                    size_text(wanted) + ": the utility refuses it before it erases anything");
    // part_refused is false for an image of the wrong size, so this never adds a second failure to
    // the one above. The branches go by how far the run got: no chipset shown, then no part shown,
    // then a part shown as unknown.
    if (part_refused(f)) {
        if (chipset.empty())
            fail(c, "the utility does not get past the chipset: " +
                        quoted(f.dry.outcome.end_message.value_or("")));
        else if (shown.empty())
            fail(c, "the utility stops before it identifies the part: " +
                        quoted(f.dry.outcome.end_message.value_or("")));
        else if (shown == unknown_part)
            fail(c, "the utility does not support the part: " +
                        quoted(f.dry.outcome.end_message.value_or("")));
    }
    // part_refused is false for a completed run, so an unknown part gives either the failure above
    // or this warning, not both.
    if (shown == unknown_part && f.completed)
        warn(c, "the utility shows the part as \"Unknow Flash\", but the update goes on");
    return c;
}

Check identity_check(const Findings& f) {
    Check c = make("identity", "identity /K");
    const IdentityFindings& id = f.identity;
    std::string sides;
    // A board offset lies in one segment and needs four hex digits. A file offset needs five, as
    // the largest image, 0x100000 bytes, ends at FFFFF.
    if (id.board)
        sides = "board " + identity_text(*id.board) +
                " (tag at F000:" + kovimg::hex(id.board->offset, 4) + "), image " +
                (id.image ? identity_text(*id.image) + " (at file offset " +
                                kovimg::hex(id.image->offset, 5) + ")"
                          : std::string("without the board's identity"));
    else
        sides = "the board's firmware has no identity block";
    const std::string message = quoted(f.k_message);
    // With /K given, a refusal is a failure, since it ends the run. Without /K the same finding is
    // a warning for a missing or older identity, and a board without a tag leaves the status
    // alone. The outcome must agree with the records: not_found reads id.board, and older reads
    // both id.board and id.image, without testing them again.
    switch (id.outcome) {
        case IdentityOutcome::pass:
            c.status = Status::pass;
            c.line = sides + (f.k_given ? ": /K passes" : ": /K not given, it would pass");
            break;
        case IdentityOutcome::no_tag:
            c.line = sides + ": /K would refuse any image with " + message;
            if (f.k_given)
                fail(c, "/K refuses: the board's firmware has no identity block, " + message);
            break;
        case IdentityOutcome::not_found:
            c.line = sides + ": /K refuses with " + message;
            if (f.k_given)
                fail(c,
                     "/K refuses the image, which does not carry the board's identity: " + message);
            else
                warn(c, "the image does not carry the board's identity " +
                            printable(id.board->identity) + ": /K would refuse it with " + message);
            break;
        case IdentityOutcome::older:
            c.line = sides + ": the image is older, /K refuses with " + message;
            if (f.k_given)
                fail(c,
                     "/K refuses the image, which is older than the board's firmware: " + message);
            else
                warn(c, "the image (version " + std::to_string(id.image->version) +
                            ") is older than the board's firmware (version " +
                            std::to_string(id.board->version) + "): /K would refuse it");
            break;
    }
    return c;
}

Check checksum_check(const Findings& f) {
    Check c = make("checksum", "boot block checksum");
    const RecordFindings& rec = f.records;
    const std::string class_text = "class " + hex2(rec.firmware_class) + "h";
    // A gate that does not apply is neither a pass nor a failure. The line names the first cause
    // that holds, in the order class, path, MAC record; the last is reached by elimination, so a
    // further condition in gate_applies would need its own text here.
    if (!rec.gate_applies) {
        c.line =
            "the gate does not apply: " +
            (rec.firmware_class != kovimg::checksum_class ? "firmware " + class_text + ", not 38h"
             : !f.areas.through_service ? std::string("the direct path checks no checksum")
                                        : std::string("the board's flash holds no MAC record"));
        return c;
    }
    c.line = "the gate applies (firmware " + class_text +
             ", the service path, a MAC record on the board): the sum over " +
             size_text(rec.checksum_covers) + " with the field at " +
             verdict::hex_address(rec.checksum_field) + (rec.checksum_holds ? " holds" : " is bad");
    if (rec.checksum_holds)
        c.status = Status::pass;
    else
        fail(c,
             "the image's boot block checksum does not hold: the utility refuses it before "
             "it erases anything");
    return c;
}

Check mac_check(const Findings& f) {
    Check c = make("mac", "MAC record");
    const RecordFindings& rec = f.records;
    // The record after the update is read from f.expected, so this check does not depend on how
    // far the dry run came.
    const std::optional<MacRecordSeen> after = mac_record(f.expected);
    c.line = "board " + code_text(rec.board_record) + ", image " + code_text(rec.image_record) +
             ", after the update " + code_text(after) +
             (rec.carried ? " (carried from the board)" : "");
    // Set before the warnings, which may still replace it: a carried record that turns out to be a
    // placeholder ends as a warning.
    if (rec.carried) c.status = Status::pass;
    if (rec.asks_before_writing)
        warn(c,
             "the image holds no MAC record: the utility stops to ask before it writes "
             "(Enter goes on, Esc cancels)");
    // Covers a code that is replaced as well as one that disappears, because same_code is false
    // when only one side has a record. A board without a record has nothing to lose and is passed
    // over.
    if (rec.board_record && !same_code(rec.board_record, after))
        warn(c, std::string(on_direct_path(f) ? "without the service nothing carries"
                                              : "the update loses") +
                    " the board's MAC code " + hex_bytes(rec.board_record->code) +
                    ": the flash will hold " +
                    (after ? "the image's code " + hex_bytes(after->code)
                           : std::string("no MAC record")));
    // Independent of the loss above: when the image's placeholder replaces the board's own code,
    // both warnings are given.
    if (after && after->placeholder)
        warn(c,
             "the flash will hold the placeholder MAC code " +
                 (after->code.empty() ? std::string("(no code bytes)") : hex_bytes(after->code)) +
                 ", no board's own");
    return c;
}

Check changes_check(const Findings& f) {
    Check c = make("changes", "what changes");
    const uint32_t size = f.board.flash_size;
    const kovimg::RegionSizes regions{f.areas.boot_block_size, f.areas.nvram_size};
    unsigned boot = 0, nvram = 0, rest = 0;
    // Kept areas that are not known count as none here, so every unit is treated as open to the
    // update, while the line still says "not known".
    const std::vector<verdict::AddressRange> kept =
        f.areas.kept.value_or(std::vector<verdict::AddressRange>{});
    const uint32_t base = base_address(size);
    std::vector<uint32_t> in_way;
    for (uint32_t o = 0; o < size; o += unit_size) {
        // Kept units leave the loop before anything else, so a locked unit that the options keep
        // is no obstacle and a difference in it is no change.
        if (in_ranges(kept, base + o)) continue;
        // Comes before the comparison with the image: a locked unit outside the kept areas is in
        // the way even if its contents would stay the same.
        if (std::find(f.unwritable.begin(), f.unwritable.end(), base + o) != f.unwritable.end())
            in_way.push_back(base + o);
        // The size test has to come first, as it keeps unit_differs from reading past the end of a
        // shorter image.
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
    const bool offered = f.board.service.mode != sim::ServiceMode::none;
    // Tells what the path not taken would have kept, so that the two can be weighed. Without a
    // service there is only the direct path.
    const std::string other =
        !offered ? std::string("there is no service path")
        : f.areas.through_service
            ? "the direct path would keep " + kept_text(f.areas.kept_direct)
            : "the service path would keep " + kept_text(f.areas.kept_service);
    // The last count has a different meaning on each path: program_count gives bytes written
    // through the service, but program operations on the direct path.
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
    // Names all the units the part refuses, kept ones included; only those in in_way, which are
    // not kept, make the check fail.
    if (!f.unwritable.empty()) c.line += "; the part refuses " + unit_ranges(f.unwritable);
    if (!in_way.empty())
        fail(c, "the part does not let the update write " + unit_ranges(in_way) +
                    " (a locked block), which the options do not keep");
    return c;
}

Check boot_block_check(const Findings& f) {
    Check c = make("boot-block", "boot block");
    const std::vector<uint32_t> units = boot_block_units(f);
    const uint32_t base = base_address(f.board.flash_size);
    const std::vector<verdict::AddressRange> kept =
        f.areas.kept.value_or(std::vector<verdict::AddressRange>{});
    std::vector<uint32_t> differing;
    const bool same_size = f.request->image.size() == f.board.flash_size;
    // boot_block_units gives addresses, unit_differs wants offsets into the flash, hence the
    // subtraction of base.
    for (uint32_t u : units)
        if (same_size && unit_differs(f.before, f.request->image, u - base)) differing.push_back(u);
    // Only the first and the last unit are looked at, which takes the boot block to be kept as one
    // piece; if just one end is kept, it counts as not kept. The test for empty comes first
    // because front and back need an element.
    const bool boot_kept =
        !units.empty() && in_ranges(kept, units.front()) && in_ranges(kept, units.back());
    const std::string range = units.empty() ? std::string("(none)") : unit_ranges(units);
    // Has to precede the branches below: with sizes that differ, differing is empty, and they
    // would report a boot block equal to the board's.
    if (!same_size) {
        c.line = range + ": the image is not the flash's size, so no boot block can be compared";
        return c;
    }
    if (boot_kept) {
        if (differing.empty()) {
            c.status = Status::pass;
            c.line = range + " kept by /-B; the image's is the same as the board's";
        } else {
            // The warning is not about danger to the board but about an update that stays partial:
            // the new boot block does not reach the flash.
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
    c.line = range + " rewritten by the update; " + differs;
    // Given even when no unit differs, because the boot block is outside the kept areas and a cut
    // while it is rewritten does harm whatever the new contents are.
    warn(c, "the update rewrites the boot block " + range +
                ": a cut during it leaves the board unable to start");
    return c;
}

Check dry_run_check(const Findings& f) {
    Check c = make("dry-run", "dry run");
    const sim::RunOutcome& o = f.dry.outcome;
    const std::string said = o.end_message ? quoted(*o.end_message) : std::string("nothing");
    // Three stages, each of which returns: a run that was stopped, a run that ended but did not
    // complete the update, and a completed run whose flash is then judged. Only the last can pass.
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
    const bool as_expected = f.verdict.matches_image == true && f.verdict.kept_intact != false;
    c.line = "ends with " + said +
             (f.records.asks_before_writing ? " (after Enter at the MAC warning)" : "") + "; " +
             verdict::summary(f.verdict);
    // The two tests that follow are separate, so a flash with wrong contents that also would not
    // start gets both reasons.
    c.status = Status::pass;
    if (!as_expected)
        fail(c,
             "the flash afterwards is not the image outside the kept areas and the board's "
             "contents inside them");
    if (!f.verdict.start.would_start) fail(c, "the board would not start after the update");
    return c;
}

Check exposure_check(const Findings& f) {
    Check c = make("exposure", "power cut");
    const Exposure& e = f.exposure;
    // Without a measurement the counts below mean nothing, and zero failing cuts would read as a
    // pass; the check is skipped instead, with the cause in its line.
    if (!e.measured) {
        c.status = Status::skipped;
        c.line = "not measured: " + e.not_measured;
        return c;
    }
    char window[32];
    // Stays in milliseconds at any length, unlike time_text: 12345 us gives "12.3 ms" and 1500000
    // us gives "1500.0 ms".
    std::snprintf(window, sizeof window, "%.1f ms", static_cast<double>(e.window_us) / 1000.0);
    c.line = std::to_string(e.cuts.size()) + " cuts over the " + time_text(e.run_us) +
             " run: " + std::to_string(e.failing) +
             " leave the board unable to start (a window of " + window + "), " +
             std::to_string(e.incomplete_after) +
             " start but leave a flash a second run cannot complete";
    // The worst result here is a warning: a cut is something that may happen, not something the
    // update does. The two counts are reported apart, as boards that do not start and boards that
    // start with a flash a second run cannot finish.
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

uint64_t erase_count(const Findings& f) {
    // The direct path is counted by the machine's own operation counters, the service path by
    // adding up the counts of the units in the report.
    if (!f.areas.through_service) return f.dry.machine.erase_operations;
    uint64_t count = 0;
    // The report is const here, and operator[] on a const json object does not add a missing key,
    // so "units" has to exist.
    for (const nlohmann::json& unit : f.dry.report["units"])
        count += unit["erased"].get<uint64_t>();
    return count;
}

uint64_t program_count(const Findings& f) {
    if (!f.areas.through_service) return f.dry.machine.program_operations;
    uint64_t count = 0;
    for (const nlohmann::json& unit : f.dry.report["units"])
        count += unit["programmed"].get<uint64_t>();
    return count;
}

// Finds a refusal of the chipset or the part by ruling out the other causes, and then looks at
// what the run showed. parts_check uses it to put the failure down to the hardware.
bool part_refused(const Findings& f) {
    const uint32_t wanted = f.areas.through_service
                                ? kovimg::size_for_code(f.f000[kovimg::size_code_offset])
                                : f.board.flash_size;
    // One erase or program operation is enough to show that the utility had accepted the part.
    const bool erased = f.dry.machine.erase_operations > 0 || f.dry.machine.program_operations > 0;
    // A refusal of /K ends the run before either path starts.
    const bool refused_by_k = f.k_given && f.identity.outcome != IdentityOutcome::pass;
    // What remains after this is a direct run with an image of the right size that ended in an
    // error, with nothing written and no refusal by /K.
    if (!on_direct_path(f) || f.completed || erased || refused_by_k ||
        f.request->image.size() != wanted || f.dry.outcome.end_kind != "error")
        return false;
    return f.part_shown.empty() || f.part_shown == unknown_part;
}

std::vector<Check> make_checks(const Findings& f) {
    return {path_check(f),       parts_check(f),   identity_check(f),
            checksum_check(f),   mac_check(f),     changes_check(f),
            boot_block_check(f), dry_run_check(f), exposure_check(f)};
}

// Gives one entry for each 4 KiB unit, from the lowest address up. Kept areas that are not known
// count as none, as in changes_check.
std::vector<Unit> unit_list(const Findings& f) {
    std::vector<Unit> units;
    const uint32_t size = f.board.flash_size;
    const uint32_t base = base_address(size);
    const kovimg::RegionSizes regions{f.areas.boot_block_size, f.areas.nvram_size};
    const std::vector<verdict::AddressRange> kept =
        f.areas.kept.value_or(std::vector<verdict::AddressRange>{});
    const bool same_size = f.request->image.size() == size;
    for (uint32_t o = 0; o < size; o += unit_size) {
        Unit u;
        u.address = base + o;
        u.region = kovimg::region_class(kovimg::region_of(size, o, regions));
        u.kept = in_ranges(kept, u.address);
        // The same rule as in changes_check, so the entries with changes set add up to the number
        // of units its line reports. A change to one has to be made to the other.
        u.changes = !u.kept && same_size && unit_differs(f.before, f.request->image, o);
        // Set for kept units too, unlike the list of obstacles in changes_check.
        u.unwritable =
            std::find(f.unwritable.begin(), f.unwritable.end(), u.address) != f.unwritable.end();
        // The report's units are matched by position, lowest first: offset 0x3000 is entry 3.
        // Units beyond the end of the report's list keep the default counts of Unit.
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

namespace {

// The last occurrence of the label wins, and the field runs to the end of its line without
// trailing spaces and zero bytes. With the label "Part: ", the text "Part: A\r\nPart: B  \r\n"
// gives "B". A label that is not there and a field that is blank both give an empty text.
std::string field_in(const std::string& text, const std::string& label) {
    const size_t at = text.rfind(label);
    if (at == std::string::npos) return "";
    const size_t first = at + label.size();
    size_t end = text.find_first_of("\r\n", first);
    if (end == std::string::npos) end = text.size();
    std::string field = text.substr(first, end - first);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.pop_back();
    return field;
}

}  // namespace

std::string shown_field(const sim::SessionResult& run, const std::string& label) {
    // Goes from the bottom of the screen up, so the lowest line with the label counts. If its
    // field is blank, the result is empty and the console is not asked.
    for (auto line = run.screen.rbegin(); line != run.screen.rend(); ++line)
        if (line->find(label) != std::string::npos) return field_in(*line, label);
    return field_in(run.console, label);
}

// A larger unit is used only when it divides the size evenly, so nothing is rounded: 0x40000 gives
// "256K", 0x180000 gives "1536K", 1000 gives "1000 bytes" and 0 gives "0 bytes".
std::string size_text(uint64_t bytes) {
    if (bytes >= 0x100000 && bytes % 0x100000 == 0) return std::to_string(bytes / 0x100000) + "M";
    if (bytes >= 0x400 && bytes % 0x400 == 0) return std::to_string(bytes / 0x400) + "K";
    return std::to_string(bytes) + " bytes";
}

// Changes to seconds at exactly one million: 2500 gives "2.5 ms" and 1500000 gives "1.50 s".
// Rounding comes after the choice, so 999999 gives "1000.0 ms".
std::string time_text(uint64_t us) {
    char text[32];
    if (us >= 1'000'000)
        std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(us) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(us) / 1e3);
    return text;
}

}  // namespace kovpreflight
