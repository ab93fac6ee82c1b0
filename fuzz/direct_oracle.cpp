// The oracle of the direct update. The pass order is what the update is
// documented to do: the erase pass over the units from the part's base up,
// skipping the kept ones and those already blank; the program pass over the
// same units; the verify over 8 KiB chunks from the base up, skipping the
// kept ones; then the CMOS clear (C) and the reset (R). How each fault ends
// the run comes from how the part shows it (its model's datasheet
// behaviour) and from which pass looks at what: the JEDEC erase confirms a
// sector's first byte, the SST 28SF040 program reads its bytes back, the
// firmware hub reports errors in its status, the others leave a bad byte to
// the verify.
#include "direct_oracle.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "flash_checks.h"
#include "simlink/end_message.h"

namespace kovrom_fuzz {
namespace {

using kovrom::Message;

constexpr uint32_t unit = 0x1000;
constexpr uint32_t chunk = 0x2000;
constexpr uint8_t dos_oem_number = 0xFF;

// Where a run may stop, in the order of the update.
enum class Pass : uint8_t { before_erase, erase, program, verify, complete };

struct Ending {
    Pass pass;
    Message message;  // complete: "Flash Complete" (with R the machine resets instead)
    std::optional<unsigned> unit = {};  // the unit the run must stop at, when the fault fixes it
};

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%05X", static_cast<unsigned>(value));
    return text;
}

[[noreturn]] void fail_at(const std::string& what, uint32_t offset, uint8_t found) {
    char text[32];
    std::snprintf(text, sizeof text, " (flash byte %05X is %02X)", static_cast<unsigned>(offset),
                  static_cast<unsigned>(found));
    fail(what + text);
}

// What the input's update must leave on its part.
class Update {
  public:
    explicit Update(const DirectRun& run)
        : run_(run),
          c_(*run.input),
          model_(model_of(*c_.part)),
          kind_(kind_of(model_)),
          size_(model_.size),
          units_(size_ / unit),
          before_(*run.before),
          image_(*run.image),
          after_(*run.after) {}

    void set_kept(uint16_t option_bits) {
        kept_ = direct_kept_span(option_bits, c_.part->nvram_distance, c_.part->boot_block, size_);
    }

    std::vector<Ending> endings() const;
    void check_state(const Ending& ending) const;

  private:
    bool kept_unit(unsigned u) const { return kept_.contains(u * unit); }
    bool blank_before(unsigned u) const {
        for (uint32_t i = u * unit; i < (u + 1) * unit; ++i)
            if (before_[i] != 0xFF) return false;
        return true;
    }
    std::optional<unsigned> first_unit() const {
        for (unsigned u = 0; u < units_; ++u)
            if (!kept_unit(u)) return u;
        return std::nullopt;
    }
    // The first unit the erase pass must erase: the lowest written one that
    // is not blank.
    std::optional<unsigned> first_erase() const {
        for (unsigned u = 0; u < units_; ++u)
            if (!kept_unit(u) && !blank_before(u)) return u;
        return std::nullopt;
    }
    // The first byte of a sector or block of the part's erase layouts: where
    // the erase-not-blank fault leaves its FEh.
    bool region_start(uint32_t offset) const {
        sim::EraseUnit found{};
        for (const sim::EraseRegion* layout : {model_.sectors, model_.blocks})
            if (layout && sim::find_erase_unit(layout, offset, found) && found.first == offset)
                return true;
        return false;
    }
    // A unit that an erase started in unit `s` (or below it) may have erased
    // with it: one of the same sector or block.
    bool swept(unsigned u, unsigned s) const {
        sim::EraseUnit found{};
        for (const sim::EraseRegion* layout : {model_.sectors, model_.blocks})
            if (layout && sim::find_erase_unit(layout, u * unit, found) &&
                found.first < (s + 1) * unit)
                return true;
        return false;
    }
    // What the fault may leave in place of `want` at `offset`.
    bool fault_byte(uint32_t offset, uint8_t found, uint8_t want) const {
        if (c_.fault == PartFault::erase_not_blank && region_start(offset) &&
            found == (want & 0xFE))
            return true;
        return c_.fault == PartFault::stuck_bit && offset == c_.stuck_offset &&
               found == (want | (1u << c_.stuck_bit));
    }
    bool locked_unit(unsigned u) const {
        return c_.fault == PartFault::locked_block &&
               u * unit / model_.lock_step == c_.locked_block;
    }
    bool erased(unsigned u) const {
        for (uint32_t i = u * unit; i < (u + 1) * unit; ++i)
            if (after_[i] != 0xFF && !fault_byte(i, after_[i], 0xFF)) return false;
        return true;
    }
    bool as_before(unsigned u) const {
        return std::memcmp(&after_[u * unit], &before_[u * unit], unit) == 0;
    }
    bool programmed(unsigned u) const {
        for (uint32_t i = u * unit; i < (u + 1) * unit; ++i)
            if (after_[i] != image_[i] && !fault_byte(i, after_[i], image_[i])) return false;
        return true;
    }
    // No erase pass touches a page-write part: its units not yet written
    // hold their old bytes.
    bool unwritten(unsigned u) const {
        return kind_ == PartKind::page_write ? as_before(u) : erased(u);
    }

    std::vector<Ending> locked_block_endings() const;
    void check_erase_stop(std::optional<unsigned> stop) const;
    void check_program_stop(std::optional<unsigned> stop) const;
    void check_verify_failure() const;
    void check_complete() const;
    // Names the unit and its first byte that is not what it should hold:
    // `want`'s byte, or FFh when `want` is nullptr.
    [[noreturn]] void fail_unit(const char* what, unsigned u,
                                const std::vector<uint8_t>* want) const {
        uint32_t at = u * unit;
        while (at + 1 < (u + 1) * unit && after_[at] == (want ? (*want)[at] : 0xFF)) ++at;
        fail_at(std::string(what) + " (unit " + hex(u * unit) + ")", at, after_[at]);
    }

    const DirectRun& run_;
    const DirectCase& c_;
    const sim::FlashModel& model_;
    PartKind kind_;
    uint32_t size_;
    unsigned units_;
    const std::vector<uint8_t>& before_;
    const std::vector<uint8_t>& image_;
    const std::vector<uint8_t>& after_;
    Span kept_;
};

std::vector<Ending> Update::locked_block_endings() const {
    bool written = false, written_not_blank = false, image_not_blank = false;
    for (unsigned u = 0; u < units_; ++u) {
        if (!locked_unit(u) || kept_unit(u)) continue;
        written = true;
        written_not_blank = written_not_blank || !blank_before(u);
        for (uint32_t i = u * unit; i < (u + 1) * unit; ++i) image_not_blank |= image_[i] != 0xFF;
    }
    if (!written) return {{Pass::complete, Message::flash_complete}};
    // The firmware hub's set-up reads each lock back: a block that would not
    // unlock and holds a unit to write stops the update before any erase.
    if (kind_ == PartKind::firmware_hub)
        return {{Pass::before_erase, Message::erase_flash_part_fail}};
    // The others' locks are only cleared: the erase of a locked sector does
    // nothing, and its confirmation reads the old byte, unless that byte is
    // already FFh; the program of a locked byte does nothing and reports
    // nothing, which leaves the difference to the verify.
    if (written_not_blank)
        return {{Pass::erase, Message::erase_flash_part_fail},
                {Pass::verify, Message::flash_rom_cannot_be_programmed}};
    if (image_not_blank) return {{Pass::verify, Message::flash_rom_cannot_be_programmed}};
    return {{Pass::complete, Message::flash_complete}};
}

std::vector<Ending> Update::endings() const {
    const Ending complete{Pass::complete, Message::flash_complete};
    const std::optional<unsigned> erase_at = first_erase();
    switch (c_.fault) {
        case PartFault::none:
            return {complete};
        case PartFault::erase_hang:
            // The only erase a page-write part knows is the page write itself.
            if (kind_ == PartKind::page_write || !erase_at) return {complete};
            return {{Pass::erase, Message::erase_flash_part_fail, erase_at}};
        case PartFault::erase_not_blank: {
            if (kind_ == PartKind::page_write || !erase_at) return {complete};
            const Ending verify{Pass::verify, Message::flash_rom_cannot_be_programmed};
            switch (kind_) {
                case PartKind::jedec_dq5:
                case PartKind::jedec_readback:
                    // The confirmation reads the first byte of the sector it
                    // erased, which may lie above the sector's FEh.
                    return {{Pass::erase, Message::erase_flash_part_fail}, verify, complete};
                case PartKind::sst28:
                    return {{Pass::program, Message::write_flash_part_fail}, complete};
                default:
                    return {verify, complete};
            }
        }
        case PartFault::program_hang:
            return {{Pass::program, Message::write_flash_part_fail, first_unit()}};
        case PartFault::stuck_bit: {
            const unsigned u = c_.stuck_offset / unit;
            const bool shows = !kept_unit(u) && !(image_[c_.stuck_offset] & (1u << c_.stuck_bit));
            if (!shows) return {complete};
            if (kind_ == PartKind::jedec_readback || kind_ == PartKind::page_write)
                return {{Pass::verify, Message::flash_rom_cannot_be_programmed}};
            return {{Pass::program, Message::write_flash_part_fail, u}};
        }
        case PartFault::fwh_status: {
            constexpr uint8_t erase_errors = 0x38, program_errors = 0x18;
            if (!(c_.fwh_bits & erase_errors)) return {complete};
            if (erase_at) return {{Pass::erase, Message::erase_flash_part_fail, erase_at}};
            if (c_.fwh_bits & program_errors)
                return {{Pass::program, Message::write_flash_part_fail, first_unit()}};
            return {complete};
        }
        case PartFault::locked_block:
            return locked_block_endings();
    }
    return {complete};
}

// Stopped in the erase pass at unit `stop` (or at the first unit the pass
// has not left erased): below it every written unit is erased, in it each
// byte old or erased, above it as before but where an erase of its sector
// or block took it along.
void Update::check_erase_stop(std::optional<unsigned> stop) const {
    unsigned s = units_;
    if (stop) {
        s = *stop;
    } else {
        for (unsigned u = 0; u < units_ && s == units_; ++u)
            if (!kept_unit(u) && !erased(u)) s = u;
        if (s == units_) return;
    }
    for (unsigned u = 0; u < units_; ++u) {
        if (kept_unit(u)) continue;
        if (u < s && !erased(u))
            fail_unit("a unit below the failed erase is not erased", u, nullptr);
        if (u > s && !as_before(u) && !(swept(u, s) && erased(u)))
            fail_unit("a unit the erase pass had not reached changed", u, &before_);
    }
    for (uint32_t i = s * unit; i < (s + 1) * unit; ++i)
        if (after_[i] != before_[i] && after_[i] != 0xFF && !fault_byte(i, after_[i], 0xFF))
            fail_at("the unit of the failed erase holds a byte neither old nor erased", i,
                    after_[i]);
}

// Stopped in the program pass at unit `stop` (or at the first written unit
// that is not the image): below it the image, in it the image up to a byte
// and unwritten from there, above it unwritten (erased, or as before on a
// part without an erase).
void Update::check_program_stop(std::optional<unsigned> stop) const {
    unsigned s = units_;
    if (stop) {
        s = *stop;
    } else {
        for (unsigned u = 0; u < units_ && s == units_; ++u)
            if (!kept_unit(u) && !programmed(u)) s = u;
        if (s == units_) return;
    }
    for (unsigned u = 0; u < units_; ++u) {
        if (kept_unit(u)) continue;
        if (u < s && !programmed(u))
            fail_unit("a unit below the failed program is not the image", u, &image_);
        if (u > s && !unwritten(u))
            fail_unit("a unit the program pass had not reached is not unwritten", u,
                      kind_ == PartKind::page_write ? &before_ : nullptr);
    }
    uint32_t i = s * unit;
    while (i < (s + 1) * unit && (after_[i] == image_[i] || fault_byte(i, after_[i], image_[i])))
        ++i;
    for (; i < (s + 1) * unit; ++i) {
        const uint8_t unwritten_byte = kind_ == PartKind::page_write ? before_[i] : 0xFF;
        if (after_[i] != unwritten_byte && !fault_byte(i, after_[i], unwritten_byte))
            fail_at(
                "the unit of the failed program is not the image up to a byte and unwritten "
                "after it",
                i, after_[i]);
    }
}

// The verify found a difference: every written byte is the image's but for
// what the fault leaves, and the count printed before the message is the
// number of bytes of the first differing chunk after its first difference.
void Update::check_verify_failure() const {
    std::optional<uint32_t> first;
    for (uint32_t i = 0; i < size_; ++i) {
        if (kept_.contains(i) || after_[i] == image_[i]) continue;
        if (!first) first = i;
        const bool left = fault_byte(i, after_[i], image_[i]) ||
                          (locked_unit(i / unit) && after_[i] == before_[i]);
        if (!left) fail_at("after a failed verify a written byte is not the image's", i, after_[i]);
    }
    if (!first) fail("the verify failed where every written byte is the image's");
    char count[8];
    std::snprintf(count, sizeof count, "%04X ", static_cast<unsigned>(chunk - 1 - *first % chunk));
    const char* text = kovrom::message_text(Message::flash_rom_cannot_be_programmed);
    const std::string_view console = run_.console;
    const size_t length = std::strchr(text, '$') - text;
    const bool shown =
        console.size() >= length + 5 && console.substr(console.size() - length - 5, 5) == count;
    if (!shown)
        fail("the verify's count before its message is not " + std::string(count, 4) +
             " (the first difference at " + hex(*first) + ")");
}

// The image outside the kept stretch: two comparisons, and the shared check
// to name the first difference.
void Update::check_complete() const {
    const bool image =
        std::memcmp(after_.data(), image_.data(), kept_.first) == 0 &&
        std::memcmp(after_.data() + kept_.end, image_.data() + kept_.end, size_ - kept_.end) == 0;
    if (!image) check_flash_is_image(image_, after_, kept_);
}

void Update::check_state(const Ending& ending) const {
    if (std::memcmp(after_.data() + kept_.first, before_.data() + kept_.first,
                    kept_.end - kept_.first) != 0)
        check_kept_unchanged(before_, after_, kept_);
    switch (ending.pass) {
        case Pass::before_erase:
            require(after_ == before_, "a run that stopped before its erase changed the flash");
            return;
        case Pass::erase:
            return check_erase_stop(ending.unit);
        case Pass::program:
            return check_program_stop(ending.unit);
        case Pass::verify:
            return check_verify_failure();
        case Pass::complete:
            return check_complete();
    }
}

const char* pass_name(Pass pass) {
    constexpr const char* names[] = {"before the erase", "in the erase pass", "in the program pass",
                                     "at the verify", "complete"};
    return names[static_cast<unsigned>(pass)];
}

std::string describe(const std::vector<Ending>& endings) {
    std::string text;
    for (const Ending& e : endings) {
        if (!text.empty()) text += ", ";
        text += simlink::plain_message_text(e.message) + " (" + pass_name(e.pass) + ")";
    }
    return text;
}

void check_cmos(const DirectRun& run, bool cleared) {
    std::array<uint8_t, 128> want = run.cmos_before;
    if (cleared) {
        want[0x0E] = 0x40;
        for (const uint8_t reg : {0x2E, 0x2F, 0x3E, 0x3F}) want[reg] = 0xFF;
    }
    const std::array<uint8_t, 128>& found = run.board->cmos().bytes();
    for (unsigned reg = 0; reg < want.size(); ++reg)
        if (found[reg] != want[reg]) {
            char text[96];
            std::snprintf(text, sizeof text, "CMOS register %02X is %02X, not %02X%s", reg,
                          found[reg], want[reg],
                          cleared ? " (cleared after a verified update)" : " (not to be touched)");
            fail(text);
        }
}

// The probe reads IDs at the flash base that the firmware's ROM size code
// names ('0' FFFF0000h, '1' FFFE0000h, '2' FFFC0000h, '3' FFF80000h, '4'
// to '6' FFF00000h); the part answers there only if the bridge decodes that
// window for reads and writes (its ROM open, as the run left it).
bool identifiable(const DirectRun& run) {
    constexpr uint32_t bases[] = {0xFFFF0000u, 0xFFFE0000u, 0xFFFC0000u, 0xFFF80000u,
                                  0xFFF00000u, 0xFFF00000u, 0xFFF00000u};
    const uint8_t code = run.input->size_code;
    if (!run.input->part->taken || code < '0' || code > '6') return false;
    const sim::RomGate& gate = run.board->gate();
    const uint32_t base = bases[code - '0'];
    return gate.rom_decoded(base) && gate.rom_write_enabled(base);
}

bool quiet_exit(const DirectRun& run) {
    return run.end == light::End::exit && !run.printed;
}

// A save: the flash is read, never written; the file holds the part as it is.
void check_save(const DirectRun& run) {
    require(*run.after == *run.before, "a save changed the flash");
    check_cmos(run, false);
    const bool taken = identifiable(run);
    const Message want = taken ? Message::rom_saving_successful : Message::flash_part_not_supported;
    require(run.end == light::End::exit && run.printed && run.message == want,
            "a save did not end with " + simlink::plain_message_text(want));
    if (!taken) return;
    require(run.file_after && *run.file_after == *run.before,
            "the saved file is not the part's bytes in address order");
}

// The lenient checks for a tail of any bytes: its options come from the
// grammar, and its job is whatever they make it.
void check_any_tail(const DirectRun& run, Update& update) {
    uint8_t prefix[0x80] = {};
    const DirectCase& c = *run.input;
    prefix[0] = static_cast<uint8_t>(c.tail.size());
    std::memcpy(prefix + 1, c.tail.data(), c.tail.size());
    if (c.tail.size() + 1 < sizeof prefix) prefix[1 + c.tail.size()] = '\r';
    update.set_kept(tail_option_bits(prefix, dos_oem_number));
    const bool untouched = *run.after == *run.before;
    if (quiet_exit(run) || (run.printed && ends_before_erase(run.message))) {
        require(untouched, "a run that ended before its erase changed the flash");
        return;
    }
    const bool updatable = identifiable(run) && c.file_size == model_of(*c.part).size;
    if (run.end == light::End::reset || (run.printed && run.message == Message::flash_complete)) {
        require(updatable, "a run claimed an update the part or the file cannot have");
        update.check_state({Pass::complete, Message::flash_complete});
        return;
    }
    require(run.end == light::End::exit && run.printed, "the run ended without its message");
    if (!updatable) {
        require(untouched, "a run that could not update the part changed the flash");
        return;
    }
    switch (run.message) {
        case Message::erase_flash_part_fail:
            if (!untouched) update.check_state({Pass::erase, run.message});
            return;
        case Message::write_flash_part_fail:
            return update.check_state({Pass::program, run.message});
        case Message::flash_rom_cannot_be_programmed:
            return update.check_state({Pass::verify, run.message});
        default:
            fail("the update ended with an unexpected message: " +
                 simlink::plain_message_text(run.message));
    }
}

void check_update(const DirectRun& run, Update& update) {
    const DirectCase& c = *run.input;
    uint16_t bits = tail_program_boot_block | tail_program_nvram;
    if (c.options & keep_boot_block) bits &= static_cast<uint16_t>(~tail_program_boot_block);
    if (c.options & keep_nvram) bits &= static_cast<uint16_t>(~tail_program_nvram);
    update.set_kept(bits);
    const uint32_t part_size = model_of(*c.part).size;
    std::vector<Ending> endings;
    if (!identifiable(run))
        endings = {{Pass::before_erase, Message::flash_part_not_supported}};
    else if (c.file_size != part_size)
        endings = {{Pass::before_erase, Message::file_size_not_match}};
    else
        endings = update.endings();

    const bool reset = run.end == light::End::reset;
    const Ending* ended = nullptr;
    for (const Ending& e : endings) {
        const bool complete = e.pass == Pass::complete;
        const bool resets = complete && (c.options & reset_after);
        if (resets ? reset
                   : (!reset && run.end == light::End::exit && run.printed &&
                      run.message == e.message))
            ended = &e;
    }
    if (!ended) {
        const std::string how = reset                         ? std::string("a reset")
                                : run.end != light::End::exit ? std::string("no exit")
                                : run.printed ? simlink::plain_message_text(run.message)
                                              : std::string("no message");
        fail("the run ended with " + how + "; the input allows " + describe(endings));
    }
    update.check_state(*ended);
    check_cmos(run, ended->pass == Pass::complete && (c.options & clear_cmos));
}

}  // namespace

uint64_t direct_step_budget(const DirectCase& input) {
    // Each byte of the file costs a handful of calls to erase, program and
    // compare; one wait run to its bound costs a few calls per level of the
    // refresh toggle, and the longest is an erase's 30 s of levels.
    const uint64_t bytes = std::max<uint64_t>(input.file_size, model_of(*input.part).size);
    constexpr uint64_t longest_wait_levels = 30'000'000'000ull / 15'085;
    return 64 * bytes + 12 * longest_wait_levels + 1'000'000;
}

void check_direct_run(const DirectRun& run) {
    const DirectCase& c = *run.input;
    require(run.end != light::End::budget,
            "the run outlasted what its work and the longest wait of the hardware allow");
    require(run.end == light::End::exit || run.end == light::End::reset,
            "the run did not end through the program's exit");
    if (c.job != TailJob::save && c.job != TailJob::raw)
        require(run.file_after && *run.file_after == *run.image, "the image file changed");
    Update update(run);
    switch (c.job) {
        case TailJob::raw:
            return check_any_tail(run, update);
        case TailJob::save:
            return check_save(run);
        case TailJob::identify:
            require(quiet_exit(run), "an identification ended other than quietly");
            require(*run.after == *run.before, "an identification changed the flash");
            return check_cmos(run, false);
        case TailJob::update:
            return check_update(run, update);
    }
}

}  // namespace kovrom_fuzz
