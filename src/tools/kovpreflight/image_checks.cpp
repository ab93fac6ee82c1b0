// The checks of what the utility reads before it writes: the path, the
// chipset and the part, the identity of /K, the boot block checksum gate
// and the MAC records.
#include "check_lines.h"

#include <algorithm>
#include <cstdio>

#include "check_text.h"
#include "kovimg/flash_regions.h"
#include "kovimg/rom_layout.h"

namespace kovpreflight {

namespace {

constexpr uint32_t unit_size = kovimg::unit_size;
// Compared with the name the utility shows, so the spelling has to stay exactly as it is.
const std::string unknown_part = "Unknow Flash";

bool on_direct_path(const Findings& f) {
    return !f.areas.through_service;
}

// "KDMO 102", with the version the check reads when the digits are no
// plain decimal number: "KDMO 1A2 (version 122)".
std::string identity_text(const IdentityBlock& block) {
    const std::string digits = printable(block.digits);
    char plain[8];
    // Padding to three places lets plain digits compare equal: "007" is version 7 and prints as
    // "007", so no version is added. Digits that print differently get the computed version in
    // brackets.
    std::snprintf(plain, sizeof plain, "%03u", block.version);
    return printable(block.identity) + " " + digits +
           (digits == plain ? std::string() : " (version " + std::to_string(block.version) + ")");
}

// Purely informative: no branch passes, warns or fails. The middle case is a board that offers the
// service while the run still takes the direct path.
Check path_check(const Findings& f) {
    Check c = make_check("path", "path");
    const bool offered = f.board.service.mode != sim::ServiceMode::none;
    if (f.areas.through_service)
        c.line = "service: the firmware offers its flash service, which writes the part";
    else if (offered)
        c.line = "direct: /O sends the run to the hardware, beside the firmware's service";
    else
        c.line = "direct: the firmware offers no flash service; the utility drives the part itself";
    return c;
}

// Starts from pass and lets two kinds of failure override it: an image of the wrong size, and a
// part or chipset the utility gave up on. The f000 segment must be long enough to hold the byte at
// size_code_offset.
Check parts_check(const Findings& f) {
    Check c = make_check("parts", "parts");
    c.status = Status::pass;
    const Request& r = *f.request;
    const std::string& chipset = f.chipset_line;
    const std::string& shown = f.part_shown;
    const uint8_t code = f.f000[kovimg::size_code_offset];
    // A size of 0 stands for a code that names no size; the line then says "no size", and on the
    // service path an image with contents fails the comparison below.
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
    if (r.image.size() != wanted)
        fail(c, "the image holds " + size_text(r.image.size()) + ", the " +
                    (f.areas.through_service ? "size code names " : "part holds ") +
                    size_text(wanted) + ": the utility refuses it before it erases anything");
    // part_refused is false when the image has the wrong size, so this failure and the one above
    // do not appear together.
    if (part_refused(f)) {
        // The empty strings tell how far the run got: no chipset line means it stopped there, a
        // chipset but no part means it stopped before identification. part_refused lets through
        // just an empty or unknown part, so one of the three branches applies.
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
    // Cannot meet the failure above, because a completed update is not a refused part.
    if (shown == unknown_part && f.completed)
        warn(c, "the utility shows the part as \"Unknow Flash\", but the update goes on");
    return c;
}

// Turns the outcome of find_identity into a check that depends on whether /K was given. With /K a
// bad outcome is a failure, as the utility refuses; without it a foreign or older image is a
// warning, and a board without an identity block is just stated. The line says in both cases what
// /K does or would do.
Check identity_check(const Findings& f) {
    Check c = make_check("identity", "identity /K");
    const IdentityFindings& id = f.identity;
    std::string sides;
    if (id.board)
        sides = "board " + identity_text(*id.board) +
                " (tag at F000:" + kovimg::hex(id.board->offset, 4) + "), image " +
                (id.image ? identity_text(*id.image) + " (at file offset " +
                                kovimg::hex(id.image->offset, 5) + ")"
                          : std::string("without the board's identity"));
    else
        sides = "the board's firmware has no identity block";
    const std::string message = quoted(f.k_message);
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
        // The board's identity can be read here without a test: find_identity gives this outcome
        // after it has found the board's tag.
        case IdentityOutcome::not_found:
            c.line = sides + ": /K refuses with " + message;
            if (f.k_given)
                fail(c,
                     "/K refuses the image, which does not carry the board's identity: " + message);
            else
                warn(c, "the image does not carry the board's identity " +
                            printable(id.board->identity) + ": /K would refuse it with " + message);
            break;
        // Both blocks are present for this outcome, since it comes from comparing their versions.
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

// Reports the result find_records worked out for the gate. When the gate does not apply, the
// reasons are tried in the order class, path, record, which are the three conditions behind
// gate_applies; the last one is therefore reached by elimination. A condition added there needs
// its own text here.
Check checksum_check(const Findings& f) {
    Check c = make_check("checksum", "boot block checksum");
    const RecordFindings& rec = f.records;
    const std::string class_text = "class " + hex2(rec.firmware_class) + "h";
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

// Compares three records: the board's, the image's, and the one found in the flash as the update
// is expected to leave it. The last is searched for anew in f.expected, so it reflects both a
// carried record and the kept ranges.
Check mac_check(const Findings& f) {
    Check c = make_check("mac", "MAC record");
    const RecordFindings& rec = f.records;
    const std::optional<MacRecordSeen> after = mac_record(f.expected);
    c.line = "board " + code_text(rec.board_record) + ", image " + code_text(rec.image_record) +
             ", after the update " + code_text(after) +
             (rec.carried ? " (carried from the board)" : "");
    // The warnings below come after this, so a carried record can still end in one, for example
    // when the board's own code is a placeholder.
    if (rec.carried) c.status = Status::pass;
    if (rec.asks_before_writing)
        warn(c,
             "the image holds no MAC record: the utility stops to ask before it writes "
             "(Enter goes on, Esc cancels)");
    // Covers a record that is gone as well as one with another code. The wording follows the path:
    // the direct path carries no record, while on the service path the code can be lost because
    // the image has no record to take it.
    if (rec.board_record && !same_code(rec.board_record, after))
        warn(c, std::string(on_direct_path(f) ? "without the service nothing carries"
                                              : "the update loses") +
                    " the board's MAC code " + hex_bytes(rec.board_record->code) +
                    ": the flash will hold " +
                    (after ? "the image's code " + hex_bytes(after->code)
                           : std::string("no MAC record")));
    // The code can be empty here: mac_record treats a record too short to hold code bytes as a
    // placeholder, hence the separate text.
    if (after && after->placeholder)
        warn(c,
             "the flash will hold the placeholder MAC code " +
                 (after->code.empty() ? std::string("(no code bytes)") : hex_bytes(after->code)) +
                 ", no board's own");
    return c;
}

}  // namespace

// Infers a refused part by ruling out other reasons for a failed run. It has to be a direct run
// that ended with an error, did not complete, erased and programmed nothing, was not turned away
// by /K and had an image of the right size. What decides then is the part shown: none, or the
// unknown one. parts_check relies on these exclusions to avoid blaming the part for another
// failure.
bool part_refused(const Findings& f) {
    const uint32_t wanted = f.areas.through_service
                                ? kovimg::size_for_code(f.f000[kovimg::size_code_offset])
                                : f.board.flash_size;
    const bool erased = f.dry.machine.erase_operations > 0 || f.dry.machine.program_operations > 0;
    // A refusal of /K ends the run before either path starts.
    const bool refused_by_k = f.k_given && f.identity.outcome != IdentityOutcome::pass;
    if (!on_direct_path(f) || f.completed || erased || refused_by_k ||
        f.request->image.size() != wanted || f.dry.outcome.end_kind != "error")
        return false;
    return f.part_shown.empty() || f.part_shown == unknown_part;
}

// This order is kept in the final list, where make_checks puts these five ahead of its own.
std::vector<Check> image_checks(const Findings& f) {
    return {path_check(f), parts_check(f), identity_check(f), checksum_check(f), mac_check(f)};
}

}  // namespace kovpreflight
