/*
 * Works out from the command tail which stretch of the flash a run had to keep, and compares the
 * flash after the run with its old contents and the image. tail_option_bits turns the tail's bytes
 * into option bits, one of the two span functions turns those into a stretch counted down from the
 * flash's top, and the check functions take that stretch as the part to hold fixed or to leave
 * out. The first byte that breaks a rule ends the process through fail, which also prints the note
 * last set for the run.
 */
#include "flash_checks.h"

#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>

namespace kovrom_fuzz {

using kovrom::Message;

namespace {

// Said after the reason of a failure (how the checked run ended).
std::string failure_note;

}  // namespace

// The note stays until the next call, from one input to the next; an empty string clears it.
void set_failure_note(std::string note) {
    failure_note = std::move(note);
}

void fail(std::string_view what) {
    // A string_view need not end in a zero byte, so its length goes along as the precision.
    std::fprintf(stderr, "\nkovrom fuzz check failed: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    if (!failure_note.empty()) std::fprintf(stderr, "%s\n", failure_note.c_str());
    // abort need not flush open streams, so the text is pushed out first.
    std::fflush(stderr);
    abort();
}

// A message missing from this list gives false, and a caller that asks here before checking for an
// untouched flash then skips that check.
bool ends_before_erase(Message message) {
    constexpr Message before_erase[] = {
        Message::usage,
        Message::due_to_emm386,
        Message::chipset_initialize_failed,
        Message::chipset_not_supported,
        Message::flash_part_not_supported,
        Message::get_file_size_fail,
        Message::bios_tag_not_found,
        Message::bios_file_older,
        Message::bios_version_id_not_found,
        Message::file_not_found,
        Message::file_size_not_match,
        Message::cannot_create_file,
        Message::boot_block_checksum_bad,
        Message::no_mac_code_on_board,
        Message::mac_code_size_not_match,
        Message::incorrect_mac_code,
        Message::allocate_bios_memory_failed,
        Message::cannot_allocate_buffer,
        Message::no_rup_service,
        Message::rom_saving_successful,
    };
    for (Message m : before_erase)
        if (m == message) return true;
    return false;
}

namespace {

constexpr uint16_t prefix_last = 0x7F;  // the tail's bytes run from 80h to FFh

// A lower-case letter matches its capital: a code above 60h loses 20h.
uint8_t folded(uint8_t c) {
    return c > 0x60 ? static_cast<uint8_t>(c - 0x20) : c;
}

// Expects a letter already folded. `known` is separate from the mask because 'A' is a valid option
// with mask 0.
uint16_t option_mask(uint8_t letter, bool& known) {
    known = true;
    switch (letter) {
        case 'B':
            return 0x0002;
        case 'N':
            return 0x0004;
        case 'L':
            return 0x0008;
        case '?':
            return 0x0010;
        case 'S':
            return 0x0020;
        case 'K':
            return 0x0040;
        case 'O':
            return 0x0080;
        case 'G':
            return 0x0100;
        case 'C':
            return 0x0200;
        case 'A':
            return 0x0000;
        case 'R':
            return 0x0400;
        case 'I':
            return 0x0800;
        case 'M':
            return 0x1000;
    }
    known = false;
    return 0;
}

}  // namespace

// Needs 128 readable bytes at `prefix`. Both program bits start set, and every early return keeps
// what was read so far. Example: length 4 and " /-B" puts the slash at 2, the minus at 3 and the
// letter at 4, so 0002h is cleared and the scan ends with p = 5.
uint16_t tail_option_bits(const uint8_t* prefix, uint8_t dos_oem_number) {
    uint16_t bits = tail_program_boot_block | tail_program_nvram;
    // Positions count from the length byte; past the prefix the tail has ended.
    const auto at = [&](unsigned p) -> uint8_t { return p <= prefix_last ? prefix[p] : 0; };
    const unsigned length = prefix[0];
    if (length < 2) return bits;
    // The length byte can be as high as 255, beyond the prefix, so reads are bounded by
    // prefix_last; `last` is tested only at a blank after the name and after a whole option.
    const unsigned last = length;
    unsigned p = dos_oem_number == 0xFF ? 2 : 1;
    // The name runs to a blank, a carriage return or a slash.
    for (;; ++p) {
        if (p > prefix_last) return bits;
        const uint8_t c = at(p);
        if (c == '/') break;
        if (c == ' ' || c == '\r') {
            if (p >= last) return bits;
            // Just one blank may stand before the slash; a second one ends the scan with the
            // defaults.
            if (++p > prefix_last || at(p) != '/') return bits;
            break;
        }
    }
    // `p` stands on an option's slash.
    for (;;) {
        if (++p > prefix_last) return bits;
        uint8_t c = at(p);
        const bool minus = c == '-';
        if (minus) {
            c = ++p > prefix_last ? 0 : at(p);
            // "/-S" ends the scan at once, while "/S" sets its bit and goes on.
            if (folded(c) == 'S') return bits;
        }
        const uint8_t letter = folded(c);
        bool known = false;
        const uint16_t mask = option_mask(letter, known);
        if (!known) return bits;
        ++p;
        if (minus) {
            bits = static_cast<uint16_t>(bits & ~mask);
        } else {
            bits |= mask;
            // The text after 'M' is skipped up to a blank, zero or carriage return; a slash inside
            // it does not end it.
            if (letter == 'M')
                while (p <= prefix_last && at(p) != ' ' && at(p) != 0 && at(p) != '\r') ++p;
        }
        // One character follows the option; then the tail ends or a slash comes.
        if (p >= last) return bits;
        // The skipped character may be anything, even a slash: "/B /N" reads both options, but
        // "/B/N" stops after B, since the skip lands on 'N'.
        if (++p > prefix_last || at(p) != '/') return bits;
    }
}

// `nvram_distance` runs from the flash's top to the NVRAM area's start, so it includes the boot
// block. With 8000h, 4000h and a 40000h flash, keeping both gives 38000h-40000h, the boot block
// alone 3C000h-40000h, the NVRAM area alone 38000h-3C000h; ends are exclusive.
Span direct_kept_span(uint16_t option_bits, uint32_t nvram_distance, uint32_t boot_block,
                      uint32_t flash_size) {
    const bool keep_boot_block = !(option_bits & tail_program_boot_block);
    const bool keep_nvram = !(option_bits & tail_program_nvram);
    if (keep_boot_block && keep_nvram) return {flash_size - nvram_distance, flash_size};
    if (keep_boot_block) return {flash_size - boot_block, flash_size};
    if (keep_nvram) return {flash_size - nvram_distance, flash_size - boot_block};
    return {};
}

// Here `nvram_size` is the area alone, without the boot block. Keeping only the NVRAM area with
// sizes 4000h and 2000h in a 40000h flash gives 3A000h-3C000h.
ServiceKept service_kept_span(uint16_t option_bits, uint32_t boot_block_size, uint32_t nvram_size,
                              uint32_t flash_size) {
    constexpr uint64_t unit = 0x1000;
    const bool keep_boot_block = !(option_bits & tail_program_boot_block);
    const bool keep_nvram = !(option_bits & tail_program_nvram);
    if (!keep_boot_block && !keep_nvram) return {};
    // The sum of two 32-bit sizes could wrap, so the sums are made in 64 bits.
    const uint64_t bb = boot_block_size, nv = nvram_size;
    // From the top down: the boot block, then the NVRAM area below it.
    const uint64_t top = keep_boot_block ? 0 : bb;
    const uint64_t bottom = keep_nvram ? bb + nv : bb;
    ServiceKept kept;
    // Both edges must lie on 4 KiB bounds and something must remain below the stretch; otherwise
    // the span is left unset.
    kept.fits = top % unit == 0 && bottom % unit == 0 && bottom < flash_size;
    if (kept.fits)
        kept.span = {static_cast<uint32_t>(flash_size - bottom),
                     static_cast<uint32_t>(flash_size - top)};
    return kept;
}

// `after` must be at least as long as `before`, whose size bounds the loop; an empty stretch
// passes.
void check_kept_unchanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                          Span kept) {
    for (uint32_t i = kept.first; i < kept.end && i < before.size(); ++i)
        if (before[i] != after[i]) {
            char where[128];
            std::snprintf(where, sizeof where,
                          "flash byte %05X in the kept stretch %05X-%05X changed",
                          static_cast<unsigned>(i), static_cast<unsigned>(kept.first),
                          static_cast<unsigned>(kept.end - 1));
            fail(where);
        }
}

namespace {

// The first flash offset outside `kept` and `aside` where `wrong` holds.
template <typename Wrong>
std::optional<uint32_t> first_outside(uint32_t size, Span kept, Span aside, Wrong wrong) {
    // `wrong` is asked last, so it sees only offsets below `size` and outside both spans.
    for (uint32_t i = 0; i < size; ++i)
        if (!kept.contains(i) && !aside.contains(i) && wrong(i)) return i;
    return std::nullopt;
}

}  // namespace

// Each byte outside `kept` is judged alone: with old 12h and image 34h, a result of 12h, 34h or
// FFh passes and 30h fails. The kept stretch is not looked at here; check_kept_unchanged covers
// it.
void check_flash_on_way_to_image(const std::vector<uint8_t>& before,
                                 const std::vector<uint8_t>& image,
                                 const std::vector<uint8_t>& after, Span kept) {
    // The sizes are compared first because one index then runs through all three vectors.
    require(image.size() == after.size() && before.size() == after.size(),
            "image and flash differ in size");
    const auto at = first_outside(static_cast<uint32_t>(after.size()), kept, {}, [&](uint32_t i) {
        return after[i] != before[i] && after[i] != image[i] && after[i] != 0xFF;
    });
    if (!at) return;
    char where[128];
    std::snprintf(where, sizeof where,
                  "flash byte %05X of an update cut short is %02X: neither the old byte, "
                  "the image's nor erased",
                  static_cast<unsigned>(*at), static_cast<unsigned>(after[*at]));
    fail(where);
}

// `also_aside` is a second stretch left out of the comparison; neither it nor `kept` is checked
// here for what it holds.
void check_flash_is_image(const std::vector<uint8_t>& image, const std::vector<uint8_t>& after,
                          Span kept, Span also_aside) {
    require(image.size() == after.size(), "image and flash differ in size");
    const auto at = first_outside(static_cast<uint32_t>(after.size()), kept, also_aside,
                                  [&](uint32_t i) { return image[i] != after[i]; });
    if (!at) return;
    char where[128];
    std::snprintf(where, sizeof where,
                  "flash byte %05X differs from the image after a complete update "
                  "(kept: %05X-%05X)",
                  static_cast<unsigned>(*at), static_cast<unsigned>(kept.first),
                  static_cast<unsigned>(kept.end));
    fail(where);
}

}  // namespace kovrom_fuzz
