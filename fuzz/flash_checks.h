// The checks a harness makes of the flash after a run, whatever machine ran
// it: what the command tail asks to keep, what the update keeps on either
// path, and whether the flash is the image, on its way there, or untouched
// where it had to be. They need nothing of the simulator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kovrom/run/messages.h"

namespace kovrom_fuzz {

// Prints the reason (and the note, when one is set) and aborts, which
// libFuzzer records as a crash with the input that caused it.
void set_failure_note(std::string note);
[[noreturn]] void fail(std::string_view what);
inline void require(bool holds, std::string_view what) {
    if (!holds) fail(what);
}

// Flash offsets [first, end): the stretch an update must leave as it was,
// worked out by the harness from what it asked and what the hardware and the
// firmware say, never read from the program. Empty when nothing is kept.
struct Span {
    uint32_t first = 0;
    uint32_t end = 0;
    bool contains(uint32_t offset) const { return offset >= first && offset < end; }
};

// The option bits of the command line as the DOS command tail gives them
// (`prefix`: the 128 bytes of the program segment prefix from 80h on, the
// length byte first), parsed by the grammar on its own: the file name, one
// blank, then options of a slash, an optional minus and a letter (M followed
// directly by its digits), exactly one character between an option and the
// next slash. Only the bits of the options read before a grammar error are
// set; the harness relies on them only for a run that went past the parse.
inline constexpr uint16_t tail_program_boot_block = 0x0002;  // cleared by "/-B"
inline constexpr uint16_t tail_program_nvram = 0x0004;       // cleared by "/-N"
uint16_t tail_option_bits(const uint8_t* prefix, uint8_t dos_oem_number);

// What the direct path keeps on a part whose boot block is the top
// `boot_block` bytes and whose NVRAM area starts `nvram_distance` bytes below
// the top, for the option bits (both set: nothing is kept).
Span direct_kept_span(uint16_t option_bits, uint32_t nvram_distance, uint32_t boot_block,
                      uint32_t flash_size);

// What the service path keeps for the sizes the service reported: "/-B" the
// top boot block, "/-N" the NVRAM area right below it, both the two. Empty
// when neither option is given. `fits` is false when a kept stretch is not
// whole 4 KiB units or reaches past the bottom of the flash: such sizes
// cannot describe this flash, and the run must refuse them before any erase.
struct ServiceKept {
    Span span;
    bool fits = true;
};
ServiceKept service_kept_span(uint16_t option_bits, uint32_t boot_block_size, uint32_t nvram_size,
                              uint32_t flash_size);

// Fails unless every byte of `after` outside `kept` is the byte before the
// run, the image's, or erased: an update cut short wrote nothing else.
void check_flash_on_way_to_image(const std::vector<uint8_t>& before,
                                 const std::vector<uint8_t>& image,
                                 const std::vector<uint8_t>& after, Span kept);

// The messages a run can only end with before its first erase: the flash
// must be exactly as it was.
bool ends_before_erase(kovrom::Message message);

// Fails unless every byte of `kept` is bit-identical.
void check_kept_unchanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                          Span kept);

// Fails unless the flash equals `image` everywhere outside `kept` and the
// `also_aside` offsets (a carried MAC record, a refreshed checksum field).
void check_flash_is_image(const std::vector<uint8_t>& image, const std::vector<uint8_t>& after,
                          Span kept, Span also_aside = {});

}  // namespace kovrom_fuzz
