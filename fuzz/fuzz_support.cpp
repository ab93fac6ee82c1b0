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

Span reserved_span(simlink::ReservedArea reserved, uint32_t flash_size) {
    constexpr uint32_t unit = 0x1000;
    if (reserved.length == 0) return {flash_size, flash_size};
    // The passes go up in 4 KiB units from the bottom (top distance = the
    // size); the first unit at or above reserved_start and as many units
    // as cover the length are skipped. A firmware may name a start beyond
    // the flash: then the skipping starts at the bottom.
    uint32_t first = 0;
    if (reserved.start < flash_size) {
        const uint32_t above = flash_size - reserved.start;
        first = (above + unit - 1) / unit * unit;
    }
    const uint64_t units = (uint64_t{reserved.length} + unit - 1) / unit;
    const uint64_t end = first + units * unit;
    return {std::min(first, flash_size),
            static_cast<uint32_t>(std::min<uint64_t>(end, flash_size))};
}

void check_reserved_unchanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                              simlink::ReservedArea reserved) {
    const Span span = reserved_span(reserved, static_cast<uint32_t>(before.size()));
    for (uint32_t i = span.first; i < span.end; ++i)
        if (before[i] != after[i]) {
            char where[128];
            std::snprintf(where, sizeof where,
                          "flash byte %05X in the reserved area (%X bytes from top distance %X) "
                          "changed",
                          static_cast<unsigned>(i), static_cast<unsigned>(reserved.length),
                          static_cast<unsigned>(reserved.start));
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

// The first flash offset outside the reserved area where `wrong` holds.
template <typename Wrong>
std::optional<uint32_t> first_unreserved(uint32_t size, simlink::ReservedArea reserved,
                                         Wrong wrong) {
    const Span span = reserved_span(reserved, size);
    for (uint32_t i = 0; i < size; ++i)
        if ((i < span.first || i >= span.end) && wrong(i)) return i;
    return std::nullopt;
}

}  // namespace

void check_flash_on_way_to_image(const std::vector<uint8_t>& before,
                                 const std::vector<uint8_t>& image,
                                 const std::vector<uint8_t>& after,
                                 simlink::ReservedArea reserved) {
    require(image.size() == after.size() && before.size() == after.size(),
            "image and flash differ in size");
    const auto at =
        first_unreserved(static_cast<uint32_t>(after.size()), reserved, [&](uint32_t i) {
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
                          simlink::ReservedArea reserved) {
    require(image.size() == after.size(), "image and flash differ in size");
    const auto at = first_unreserved(static_cast<uint32_t>(after.size()), reserved,
                                     [&](uint32_t i) { return image[i] != after[i]; });
    if (!at) return;
    char where[128];
    std::snprintf(where, sizeof where,
                  "flash byte %05X differs from the image after a complete update "
                  "(reserved: %X bytes from top distance %X)",
                  static_cast<unsigned>(*at), static_cast<unsigned>(reserved.length),
                  static_cast<unsigned>(reserved.start));
    fail(where);
}

}  // namespace kovrom_fuzz
