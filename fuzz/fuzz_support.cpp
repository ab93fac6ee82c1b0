#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "simlink/end_message.h"

namespace fs = std::filesystem;

namespace kovrom_fuzz {

using kovrom::Message;

namespace {

// The message the last checked run's console ended with, for the report of
// a failed check.
std::optional<Message> last_end_message;

}  // namespace

void fail(std::string_view what) {
    std::fprintf(stderr, "\nkovrom fuzz check failed: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    if (last_end_message)
        std::fprintf(stderr, "the run ended with message %u\n",
                     static_cast<unsigned>(*last_end_message));
    std::fflush(stderr);
    abort();
}

ScratchDrive::ScratchDrive() {
    std::string pattern = (fs::temp_directory_path() / "kovrom-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a drive folder");
    path_ = pattern;
}

ScratchDrive::~ScratchDrive() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void ScratchDrive::reset(const std::map<std::string, std::string>& files) const {
    for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
    for (const auto& [name, bytes] : files) {
        const fs::path host = path_ / name;
        fs::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

std::map<std::string, std::string> ScratchDrive::files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(path_)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), path_).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::map<std::string, ScratchDrive::Stamp> ScratchDrive::stamps() const {
    std::map<std::string, Stamp> stamps;
    for (const auto& entry : fs::recursive_directory_iterator(path_))
        if (entry.is_regular_file())
            stamps[fs::relative(entry.path(), path_).generic_string()] =
                Stamp{entry.file_size(), entry.last_write_time()};
    return stamps;
}

bool budget_spent_in_update(const sim::SessionResult& result) {
    const sim::RunOutcome& outcome = result.outcome;
    if (outcome.end != sim::RunEnd::watchdog || simlink::message_ending(result.console))
        return false;
    if (!outcome.pending_at_stop) return false;
    constexpr Message in_update[] = {
        Message::erase_flash_part_fail, Message::write_flash_part_fail, Message::read_file_fail,
        Message::flash_rom_cannot_be_programmed, Message::flash_complete};
    for (Message m : in_update)
        if (simlink::plain_message_text(m) == *outcome.pending_at_stop) return true;
    return false;
}

EndOfRun check_run_end(const sim::SessionResult& result, bool budget_cut) {
    const sim::RunOutcome& outcome = result.outcome;
    EndOfRun end;
    // What the exit printed, as the console shows it.
    last_end_message = simlink::message_ending(result.console);
    end.printed = last_end_message.has_value();
    if (end.printed) end.message = *last_end_message;
    switch (outcome.end) {
        case sim::RunEnd::exit:
        case sim::RunEnd::reset:
        case sim::RunEnd::no_key:
            break;
        case sim::RunEnd::watchdog:
            if (budget_cut && budget_spent_in_update(result)) break;
            [[fallthrough]];
        default:
            fail("the run ended by '" + std::string(sim::run_end_name(outcome.end)) +
                 "': " + outcome.message);
    }
    if (end.printed) {
        require(end.message < Message::count, "the pending message is outside the catalogue");
        require(outcome.end_message.has_value() && !outcome.end_message->empty(),
                "a printed message with no text");
    }
    // The R option resets at once after the verify, so nothing is printed.
    if (outcome.end != sim::RunEnd::exit)
        require(!end.printed, "the machine went on after the exit printed its message");
    // A reset or a key request left waiting closes nothing; the exit does.
    if (outcome.end == sim::RunEnd::exit)
        require(result.machine.files_open == 0, "a DOS handle is left open at the end");
    return end;
}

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

uint16_t tail_option_bits(const uint8_t* prefix, uint8_t dos_oem_number) {
    uint16_t bits = tail_program_boot_block | tail_program_nvram;
    // Positions count from the length byte; past the prefix the tail has ended.
    const auto at = [&](unsigned p) -> uint8_t { return p <= prefix_last ? prefix[p] : 0; };
    const unsigned length = prefix[0];
    if (length < 2) return bits;
    const unsigned last = length;
    unsigned p = dos_oem_number == 0xFF ? 2 : 1;
    // The name runs to a blank, a carriage return or a slash.
    for (;; ++p) {
        if (p > prefix_last) return bits;
        const uint8_t c = at(p);
        if (c == '/') break;
        if (c == ' ' || c == '\r') {
            if (p >= last) return bits;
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
            if (letter == 'M')
                while (p <= prefix_last && at(p) != ' ' && at(p) != 0 && at(p) != '\r') ++p;
        }
        // One character follows the option; then the tail ends or a slash comes.
        if (p >= last) return bits;
        if (++p > prefix_last || at(p) != '/') return bits;
    }
}

Span direct_kept_span(uint16_t option_bits, uint32_t nvram_distance, uint32_t boot_block,
                      uint32_t flash_size) {
    const bool keep_boot_block = !(option_bits & tail_program_boot_block);
    const bool keep_nvram = !(option_bits & tail_program_nvram);
    if (keep_boot_block && keep_nvram) return {flash_size - nvram_distance, flash_size};
    if (keep_boot_block) return {flash_size - boot_block, flash_size};
    if (keep_nvram) return {flash_size - nvram_distance, flash_size - boot_block};
    return {};
}

ServiceKept service_kept_span(uint16_t option_bits, uint32_t boot_block_size, uint32_t nvram_size,
                              uint32_t flash_size) {
    constexpr uint64_t unit = 0x1000;
    const bool keep_boot_block = !(option_bits & tail_program_boot_block);
    const bool keep_nvram = !(option_bits & tail_program_nvram);
    if (!keep_boot_block && !keep_nvram) return {};
    const uint64_t bb = boot_block_size, nv = nvram_size;
    // From the top down: the boot block, then the NVRAM area below it.
    const uint64_t top = keep_boot_block ? 0 : bb;
    const uint64_t bottom = keep_nvram ? bb + nv : bb;
    ServiceKept kept;
    kept.fits = top % unit == 0 && bottom % unit == 0 && bottom < flash_size;
    if (kept.fits)
        kept.span = {static_cast<uint32_t>(flash_size - bottom),
                     static_cast<uint32_t>(flash_size - top)};
    return kept;
}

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

void check_flash_untouched(const std::vector<uint8_t>& before, const sim::SessionResult& result,
                           std::string_view why) {
    require(result.flash == before, std::string("the flash changed: ") + std::string(why));
    require(result.machine.erase_operations == 0 && result.machine.program_operations == 0,
            std::string("the part was erased or programmed: ") + std::string(why));
}

namespace {

// The first flash offset outside `kept` and `aside` where `wrong` holds.
template <typename Wrong>
std::optional<uint32_t> first_outside(uint32_t size, Span kept, Span aside, Wrong wrong) {
    for (uint32_t i = 0; i < size; ++i)
        if (!kept.contains(i) && !aside.contains(i) && wrong(i)) return i;
    return std::nullopt;
}

}  // namespace

void check_flash_on_way_to_image(const std::vector<uint8_t>& before,
                                 const std::vector<uint8_t>& image,
                                 const std::vector<uint8_t>& after, Span kept) {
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
