/*
 * Puts together a description of a board from a save file, the text of a screen and the user's
 * options. learn_board drives the helpers in a fixed order: the part, the chipset, the size code
 * and the firmware class come first, because the flash service is worked out from the part and the
 * class. Where an option is given it wins; otherwise the helpers look for evidence and, for some
 * values, fall back to a default. Values pass through learnt() or assumed() with a text for their
 * source, and learn_board later uses that mark to list the assumed ones. Input that cannot be
 * settled throws.
 */
#include "learnt_board.h"

#include <algorithm>

#include "kovimg/rom_layout.h"
#include "part_choice.h"

namespace kovprofile {

namespace {

// Printable ASCII is shown as a character too: 41h gives "41h ('A')", while 04h gives "04h" alone.
std::string byte_text(uint8_t byte) {
    std::string text = kovimg::hex(byte, 2) + "h";
    if (byte >= 0x20 && byte < 0x7F) text += std::string(" ('") + static_cast<char>(byte) + "')";
    return text;
}

// The division drops a remainder: 262144 gives "256 KiB", and so would 262145.
std::string kib(uint32_t size) {
    return std::to_string(size / 1024) + " KiB";
}

// Returns the first entry of that name. The pointer leads into save.records, so it is good only as
// long as the save file object lives.
const kovimg::FoundSignature* signature(const SaveFile& save, const char* name) {
    for (const kovimg::FoundSignature& s : save.records.signatures)
        if (s.name == name) return &s;
    return nullptr;
}

// The sources are tried from strongest to weakest: the option, a size the service path accepted on
// the screen, the save file's own byte, and last the code for the save file's length.
Sourced<uint8_t> learn_size_code(const SaveFile& save, const ScreenFacts& screen,
                                 const BoardOptions& options) {
    const uint8_t saved = save.records.size_code;
    const uint32_t names = kovimg::size_for_code(saved);
    if (options.size_code) return learnt(*options.size_code, std::string("option --size-code"));
    // The service path checks the image's size against the size code
    // before it asks for the part name, the areas or the MAC record.
    if (screen.service_update && screen.rom_size) {
        // A size on the screen that has no code proves nothing here, and the search goes on to the
        // save file's byte.
        if (const auto code = kovimg::size_code_for(*screen.rom_size)) {
            if (*code == saved)
                return learnt(saved, "the save file (F000:F479), as the update's screen confirms");
            // The screen outranks the save file, because the running firmware may show another
            // byte than the flash holds.
            return learnt(*code, "the update's screen: the service path took an image of " +
                                     kib(*screen.rom_size) +
                                     " past its size check, so the firmware's code names that "
                                     "size (the save file holds " +
                                     byte_text(saved) + ")");
        }
    }
    // A size of 0 means that the saved code names none.
    if (names != 0) return learnt(saved, std::string("the save file (F000:F479)"));
    // The save file is taken to be as long as the flash. If that length has no code either, FFh is
    // used, and the value still counts as assumed.
    const uint8_t code =
        kovimg::size_code_for(static_cast<uint32_t>(save.bytes.size())).value_or(0xFF);
    return assumed(code, "the code that names the flash's size: the save file's byte " +
                             byte_text(saved) +
                             " names no size (a firmware that unpacks itself shows another); "
                             "give --size-code");
}

Sourced<uint8_t> learn_class(const SaveFile& save, const ScreenFacts& screen,
                             const BoardOptions& options) {
    const uint8_t saved = save.records.firmware_class;
    if (options.firmware_class)
        return learnt(*options.firmware_class, std::string("option --class"));
    // Only firmware of class 38h has its boot block checksum checked.
    if (screen.checksum_refused && saved != kovimg::checksum_class)
        return learnt(kovimg::checksum_class,
                      "the update's screen: \"BootBlock Checksum is bad.\", a check made only "
                      "on firmware of class 38h (the save file holds " +
                          byte_text(saved) + ")");
    // The saved byte is taken as it is, so the class is never marked as assumed. This return also
    // serves a refused checksum when the save file already holds 38h, since the two then agree.
    return learnt(saved, std::string("the save file (F000:F409)"));
}

// The bytes of the save file's top 64 KiB that hold records the program
// reads, which a placed signature must not cover.
bool holds_a_record(const SaveFile& save, uint32_t first, uint32_t length) {
    const kovimg::Inspection& r = save.records;
    struct Stretch {
        uint32_t first, length;
    };
    // The size code and the class are single bytes at fixed places. The identity block and the MAC
    // record are added only when the inspection found them.
    std::vector<Stretch> taken = {{kovimg::size_code_offset, 1}, {kovimg::class_offset, 1}};
    if (r.identity) taken.push_back({r.identity->tag_offset, 16});
    if (r.mac) taken.push_back({r.mac->offset, r.mac->length});
    taken.push_back({r.checksum.field_offset, 4});
    for (const kovimg::FoundSignature& s : r.signatures) taken.push_back({s.offset, 4});
    // Two stretches collide when each starts before the other ends. Six bytes at 100h take 100h to
    // 105h, so a record at 106h is clear of them and one at 105h is not.
    return std::any_of(taken.begin(), taken.end(), [&](const Stretch& s) {
        return first < s.first + s.length && s.first < first + length;
    });
}

// The first offset from `wanted` down, in steps of 16, where `length` bytes
// cover no record.
uint16_t free_offset(const SaveFile& save, uint16_t wanted, uint32_t length) {
    // The bound keeps the unsigned offset from wrapping below zero, and offset 0 itself is not
    // tried. From 120h the search goes to 110h, then 100h, and so on.
    for (uint32_t at = wanted; at >= 0x10; at -= 0x10)
        if (!holds_a_record(save, at, length)) return static_cast<uint16_t>(at);
    return wanted;
}

// An empty result means that the profile gets no service. firmware_class and part must be the
// values already settled for the board, not the raw ones of the save file.
std::optional<LearntService> learn_service(const SaveFile& save, const ScreenFacts& screen,
                                           const BoardOptions& options, uint8_t firmware_class,
                                           const sim::FlashModel& part,
                                           std::vector<std::string>& not_learnt) {
    const kovimg::FoundSignature* rup = signature(save, "$RUP");
    const kovimg::FoundSignature* c7s = signature(save, "$C7S");
    const kovimg::FoundSignature* hts = signature(save, "$HTS");
    LearntService s;
    if (options.service) {
        const auto mode = sim::service_mode_named(*options.service);
        if (!mode)
            throw BoardError("--service must be none, register or area, not '" + *options.service +
                             "'");
        // The user has ruled the service out, so nothing is added to not_learnt, unlike the case
        // below where no evidence was found.
        if (*mode == sim::ServiceMode::none) return std::nullopt;
        // The option settles the mode only. Signatures in the save file still give the port and
        // the offsets further down.
        s.mode = learnt(*mode, std::string("option --service"));
    } else if (rup) {
        // The program calls through the parameter area when "$HTS" is there
        // and "$C7S" too, or the firmware is of class 38h.
        const bool area = hts && (c7s || firmware_class == kovimg::checksum_class);
        // The text names the signatures found and why the mode follows. "$RUP" with "$HTS" alone
        // gives area mode on class 38h and register mode on other classes.
        s.mode = learnt(area ? sim::ServiceMode::parameter_area : sim::ServiceMode::register_image,
                        std::string("the save file's signatures: \"$RUP\"") +
                            (c7s ? ", \"$C7S\"" : "") + (hts ? ", \"$HTS\"" : "") +
                            (!area ? " (register mode)"
                             : c7s ? ""
                                   : " (on class 38h firmware \"$HTS\" alone)"));
    } else if (screen.service_update) {
        // The screen proves that a service exists but not how it is called, so the mode is
        // assumed, and learn_board lists it with this reason.
        s.mode = assumed(sim::ServiceMode::register_image,
                         std::string("register mode: the update's screen shows the firmware's "
                                     "flash service, but the save file holds none of its "
                                     "signatures (give --service area for a firmware that "
                                     "answers through its parameter area)"));
    } else {
        not_learnt.push_back(
            "whether the firmware offers a flash service: the save file holds no \"$RUP\" and "
            "the screen shows no update through one, so the profile has none (give --service)");
        return std::nullopt;
    }

    if (options.port)
        s.port = learnt(*options.port, std::string("option --port"));
    else if (rup && rup->word)
        s.port = learnt(*rup->word, std::string("the save file: the word after \"$RUP\""));
    else
        s.port = assumed(uint16_t{0x00B2}, std::string("B2h, the SMI command port of most "
                                                       "chipsets (give --port)"));

    const std::string placed = "not in the save file: placed where no record of it lies";
    // The length of 6 covers the four characters of "$RUP" and the port word that follows them.
    s.rup_offset = rup ? learnt(rup->offset, std::string("the save file"))
                       : assumed(free_offset(save, sim::default_rup_offset, 6), placed);
    // Only parameter area mode uses these two offsets; in register mode both stay empty, even if
    // the signatures were found. On class 38h firmware "$HTS" is enough, so a missing "$C7S" is
    // left out there and not placed.
    if (s.mode.value == sim::ServiceMode::parameter_area) {
        if (firmware_class != kovimg::checksum_class || c7s)
            s.c7s_offset = c7s ? learnt(c7s->offset, std::string("the save file"))
                               : assumed(free_offset(save, sim::default_c7s_offset, 4), placed);
        // The stretch to keep clear is the signature and the whole parameter area after it.
        s.hts_offset =
            hts ? learnt(hts->offset, std::string("the save file"))
                : assumed(free_offset(save, sim::default_hts_offset, 4 + sim::parameter_area_size),
                          placed);
    }

    // This has the type of the two optionals' values, because the returns of the lambda below must
    // all deduce to one type.
    const uint32_t default_area = 0x4000;
    const auto area_size = [&](const std::optional<uint32_t>& option, const char* flag,
                               const std::optional<uint32_t>& shown, const char* label) {
        // An option counts as given even when its value is 0, as only its presence is tested.
        if (option) return learnt(*option, std::string("option ") + flag);
        if (shown)
            return learnt(*shown, std::string("the screen line \"") + label + " : " +
                                      kovimg::hex(*shown, 8) + "H\"");
        return assumed(default_area, std::string("4000h: no \"") + label +
                                         "\" line on the screen (give " + flag + ")");
    };
    s.boot_block_size =
        area_size(options.boot_block, "--boot-block", screen.boot_block_size, "BootBlock");
    s.nvram_size = area_size(options.nvram, "--nvram", screen.nvram_size, "NVRAM");

    // A label with nothing after it is treated like a missing line, in that the model name stands
    // in, but the two cases get different reasons so that the user knows whether to look at the
    // real screen.
    if (screen.service_part_name && !screen.service_part_name->empty())
        s.part_name =
            learnt(*screen.service_part_name,
                   "the screen line \"Flash Part Name: " + *screen.service_part_name + "\"");
    else
        s.part_name = assumed(std::string(part.name),
                              screen.service_part_name
                                  ? "the part's model name: the console shows the label "
                                    "\"Flash Part Name:\" alone (the firmware writes the name "
                                    "into video memory, so copy it from the screen)"
                                  : "the part's model name: no \"Flash Part Name:\" line on "
                                    "the screen");

    // Get info answers with the part name and both sizes, or nothing.
    if (screen.service_update && !screen.service_part_name && !screen.boot_block_size &&
        !screen.nvram_size) {
        // One of the three lines on the screen would be enough to show that the call answered. The
        // failure is recorded for register mode only.
        if (s.mode.value == sim::ServiceMode::register_image)
            s.info_fails =
                "the update's screen went on along the service path without the part name "
                "and the area lines: the firmware's get info failed";
    }
    not_learnt.push_back(
        "the service's answers to faults (every call succeeds unless a fault is given) and how "
        "strictly it checks the transfer buffer (4 KiB of the pattern, any alignment)");
    return s;
}

// Only adds text to board.records. A missing identity block or MAC record gets a line of its own,
// so the reader can tell "looked for and absent" from "not looked for".
void describe_records(const SaveFile& save, LearntBoard& board) {
    const kovimg::Inspection& r = save.records;
    if (r.identity)
        board.records.push_back(
            "identity block \"_TG_\" at F000:" + kovimg::hex(r.identity->tag_offset, 4) + ": \"" +
            r.identity->identity + "\" version " + std::to_string(r.identity->version));
    else
        board.records.push_back(
            "no identity block (\"_TG_\"): /K finds none on this profile; a firmware that "
            "unpacks itself may show one on the board");
    if (r.mac) {
        std::string code;
        // The bytes are joined with single blanks: 12h and 34h give "12 34".
        for (uint8_t b : r.mac->code) code += (code.empty() ? "" : " ") + kovimg::hex(b, 2);
        board.records.push_back("MAC record at F000:" + kovimg::hex(r.mac->offset, 4) + ", " +
                                std::to_string(r.mac->length) + " bytes, code " + code);
    } else {
        board.records.push_back("no MAC record in the top 64 KiB");
    }
}

// Returns a row that is not null or throws, which learn_board relies on when it reads the row's
// model.
Sourced<const ChipsetRow*> learn_chipset(const ScreenFacts& screen, const BoardOptions& options) {
    if (options.chipset) {
        // A wrong option throws even when the screen has a good chipset line; it is not quietly
        // replaced.
        const ChipsetRow* row = find_chipset(*options.chipset);
        if (!row)
            throw BoardError("--chipset '" + *options.chipset +
                             "' is no chipset line's name nor a chipset key (kovprofile --list-"
                             "chipsets lists them)");
        return learnt(row, std::string("option --chipset"));
    }
    // A missing line is not read as a board without a bridge. That has to be asked for with
    // --chipset none.
    if (!screen.chipset)
        throw BoardError(
            "the chipset is not known: give the /I output (its \"Chipset Vendor :\" line) or "
            "--chipset NAME");
    const ChipsetRow* row = find_chipset(*screen.chipset);
    if (!row)
        throw BoardError("the chipset line's name \"" + *screen.chipset +
                         "\" is none the profile knows (kovprofile --list-chipsets lists them): "
                         "give --chipset");
    return learnt(row, "the screen line \"Chipset Vendor : " + *screen.chipset + "\"");
}

}  // namespace

LearntBoard learn_board(const SaveFile& save, const ScreenFacts& screen,
                        const BoardOptions& options) {
    LearntBoard board;
    PartChoice part = choose_part(screen, save, options.part);
    board.part = part.part;
    // This assignment replaces the whole list, so it has to stay ahead of the doubts added below.
    board.doubts = part.notes;
    board.chipset = learn_chipset(screen, options);
    // Rows are compared, not texts: --chipset ich4 agrees with a screen that reads "Intel ICH4". A
    // screen name that finds no row gives nullptr, which differs too, so it is reported as a doubt
    // instead of stopping the run.
    if (options.chipset && screen.chipset && find_chipset(*screen.chipset) != board.chipset.value)
        board.doubts.push_back("the screen's chipset line reads \"" + *screen.chipset +
                               "\"; --chipset " + *options.chipset + " stands");
    board.size_code = learn_size_code(save, screen, options);
    board.firmware_class = learn_class(save, screen, options);
    // A mismatch is only noted, since a user may want it: a --size-code for 512 KiB with a 256 KiB
    // save file still makes a board.
    if (kovimg::size_for_code(board.size_code.value) != save.bytes.size())
        board.doubts.push_back("the size code " + byte_text(board.size_code.value) +
                               " does not name the flash's size (" + kib(save.bytes.size()) +
                               "): the service path refuses an image of the flash's size");
    board.service = learn_service(save, screen, options, board.firmware_class.value,
                                  *board.part.value, board.not_learnt);
    describe_records(save, board);
    // The values a default stands in for come first, each with its reason.
    std::vector<std::string> assumed_values;
    // The parameter is generic because the values noted have different types. The text after the
    // colon is the reason given when the value was assumed.
    const auto note = [&](const char* what, const auto& value) {
        if (!value.learnt) assumed_values.push_back(std::string(what) + ": " + value.from);
    };
    note("the size code", board.size_code);
    // The placed signature offsets are not listed here, even when they were assumed.
    if (board.service) {
        note("the service's calling mode", board.service->mode);
        note("the service's port", board.service->port);
        note("the boot block size", board.service->boot_block_size);
        note("the NVRAM size", board.service->nvram_size);
        note("the part name the service reports", board.service->part_name);
    }
    // learn_service may already have added its own entries, so the assumed values go in at the
    // front and not at the end.
    board.not_learnt.insert(board.not_learnt.begin(), assumed_values.begin(), assumed_values.end());
    // Rows without a bridge model, "unknown" and "none", have no registers to speak of.
    if (board.chipset.value->model)
        board.not_learnt.push_back(
            "the south bridge's registers as the firmware left them, and the board's other PCI "
            "functions: its write enable off and the host bridge alone stand in");
    // This entry and the two after it are added for every board, whatever the inputs said.
    board.not_learnt.push_back(
        "the part's settings that no datasheet fixes (locks at power-up, a locked-out boot "
        "block, what a program that fails does): the part table's defaults");
    board.not_learnt.push_back(
        "bytes of F000 that the firmware shows and the flash does not hold (a firmware that "
        "unpacks itself): F000 is the save file's top 64 KiB with the overrides below");
    board.not_learnt.push_back(
        "DOS (its OEM number, memory), the CMOS contents and the bus timings: the simulator's "
        "defaults");
    return board;
}

}  // namespace kovprofile
