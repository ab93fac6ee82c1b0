// What every harness shares: a drive folder kept for the whole fuzzing
// process, the failure that stops the fuzzer with a reason, and the checks a
// whole simulated run must pass whatever its input: it ends through the
// program's single exit with a message of the catalogue (or one of the quiet
// ends), leaves no DOS handle open, and leaves the flash untouched wherever
// the run had no business writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kovrom/run/messages.h"
#include "sim/session.h"

namespace kovrom_fuzz {

// Prints the reason and aborts, which libFuzzer records as a crash with the
// input that caused it.
[[noreturn]] void fail(std::string_view what);
inline void require(bool holds, std::string_view what) {
    if (!holds) fail(what);
}

// A host folder serving as the DOS drive, made once and emptied and refilled
// for every input.
class ScratchDrive {
  public:
    ScratchDrive();
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Removes everything in the folder, then writes `files` (name -> bytes).
    void reset(const std::map<std::string, std::string>& files) const;
    // Every regular file below the folder: relative generic name -> bytes.
    std::map<std::string, std::string> files() const;

    // Each file's size and time of last write: a cheap way to tell whether
    // a run changed the drive at all.
    struct Stamp {
        uintmax_t size;
        std::filesystem::file_time_type written;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> stamps() const;

  private:
    std::filesystem::path path_;
};

// The message the run left pending and whether its exit printed it.
struct EndOfRun {
    bool printed = false;
    kovrom::Message message = kovrom::Message::usage;
};

// Fails unless the run ended as a program run may end: through the exit
// (with a catalogue message whose stored text reached the console, or
// quietly), by the reset the R option asks for after a verified update (the
// caller checks the flash), or at a key request with no key left. A watchdog expiry or a fault of
// the machine is a failure. No DOS handle may be left open.
// With `budget_cut` set, a watchdog stop inside the update passes (see
// budget_spent_in_update) is also a way to end.
EndOfRun check_run_end(const sim::SessionResult& result, bool budget_cut = false);

// A run budget cut the run short inside the update's erase, program or
// verify pass (the message it had pending names the pass), not before it.
bool budget_spent_in_update(const sim::SessionResult& result);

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

// Fails unless `after` equals `before` and the part saw no erase or program.
void check_flash_untouched(const std::vector<uint8_t>& before, const sim::SessionResult& result,
                           std::string_view why);

// Fails unless the flash equals `image` everywhere outside `kept` and the
// `also_aside` offsets (a carried MAC record, a refreshed checksum field).
void check_flash_is_image(const std::vector<uint8_t>& image, const std::vector<uint8_t>& after,
                          Span kept, Span also_aside = {});

}  // namespace kovrom_fuzz
