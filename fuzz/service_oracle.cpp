// The oracles of the service path. Every expected value comes from the
// input (the command tail, the image, the board's flash before the run) and
// from what the firmware reported to get info as the hostile answers left
// it; what the program kept, reserved or carried is never asked.
#include "service_oracle.h"

#include "image_oracle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kovrom_fuzz {
namespace {

using kovrom::Message;

constexpr uint32_t top_size = 0x10000;
constexpr uint32_t unit = 0x1000;
constexpr uint32_t gpnv_erase_length = 0x2000;
using image_oracle::mac_store_size;
constexpr uint8_t dos_oem_number = 0xFF;  // both machines' DOS

std::span<const uint8_t> top_of(const std::vector<uint8_t>& flash) {
    return std::span<const uint8_t>(flash).last(top_size);
}

[[noreturn]] void fail_at(const char* what, uint32_t offset, uint8_t found) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (flash byte %05X is %02X)", what,
                  static_cast<unsigned>(offset), static_cast<unsigned>(found));
    fail(text);
}

// The record the M option's digits make: "$MA", 4 + the code bytes, the code.
std::string new_record(const char* tail) {
    const char* digits = std::strstr(tail, "/M");
    std::string record = "$MA";
    std::string code;
    auto value = [](char c) {
        const auto folded = static_cast<uint8_t>(c > 0x60 ? c - 0x20 : c);
        const auto v = static_cast<uint8_t>(folded - 0x30);
        return static_cast<uint8_t>(v > 9 ? v - 7 : v);
    };
    for (const char* p = digits + 2; p[0] && p[0] != ' ' && p[1] && p[1] != ' '; p += 2)
        code += static_cast<char>(value(p[0]) * 16 + value(p[1]));
    record += static_cast<char>(code.size() + 4);
    return record + code;
}

bool reserves(uint16_t bits) {
    return (bits & (tail_program_boot_block | tail_program_nvram)) !=
           (tail_program_boot_block | tail_program_nvram);
}

void check_untouched(const ServiceRun& run, const char* why) {
    require(!run.firmware->erased_or_wrote(),
            std::string("the firmware was asked to erase or write: ") + why);
    require(*run.after == *run.before, std::string("the flash changed: ") + why);
}

// The field at `field` of the flash's top 64 KiB holds the checksum the
// refresh makes of `block`: the complement of the sum of its covered words
// with the field taken as 0.
void check_refreshed_field(std::vector<uint8_t> block, const std::vector<uint8_t>& after,
                           uint32_t field, uint32_t boot_block_size, Span kept, const char* what) {
    std::fill_n(block.begin() + field, 4, 0);
    const uint32_t value = boot_block_sum(block, boot_block_size);
    const auto flash_top = static_cast<uint32_t>(after.size()) - top_size;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t at = flash_top + field + k;
        if (!kept.contains(at) && after[at] != static_cast<uint8_t>(value >> (8 * k)))
            fail_at(what, at, after[at]);
    }
}

// ---- the attempts of an update ------------------------------------------------

constexpr uint8_t fn_erase = 1, fn_write = 2, fn_read = 3, fn_close = 7;
constexpr uint32_t verify_chunk = 0x2000;
constexpr unsigned most_attempts = 6;

// How an attempt ended, as the calls the firmware answered show it.
enum class AttemptEnd {
    erase_status,     // an erase answered with a nonzero status
    write_status,     // a write answered so
    verify_stopped,   // the verify ended before its last read: a difference or a failed read
    verify_complete,  // the verify read every chunk
    stopped,          // the calls stopped after one that succeeded: the run ended there
};

std::string attempt_at(unsigned attempt, size_t call) {
    return "attempt " + std::to_string(attempt) + ", service call " + std::to_string(call + 1);
}

// An update makes at most six attempts, each the same calls: an erase of
// every unit it writes from the bottom of the image up, a write of each,
// then a read of every 8 KiB chunk from the bottom up for the verify. A
// nonzero status of an erase or a write fails the attempt at that call; the
// verify fails it at any of its reads (a difference, or a read the firmware
// failed). A failed attempt is followed by the next one, and the sixth ends
// the run with the failing step's message. The statuses are those the
// caller found, as the hostile answers left them.
void check_attempts(const ServiceRun& run, Span kept, uint32_t flash_size, uint32_t file_size) {
    const std::vector<AnsweredCall>& calls = run.firmware->answered();
    size_t i = 0;
    while (i < calls.size() && calls[i].function != fn_erase && calls[i].function != fn_write) ++i;
    if (i == calls.size()) return;
    std::vector<uint32_t> units;  // top distances of the written units, bottom up
    for (uint32_t d = file_size; d >= unit; d -= unit)
        if (!kept.contains(flash_size - d)) units.push_back(d);
    if (units.empty()) fail("an update that writes no unit called erase or write");
    const auto is = [&](size_t k, uint8_t function, uint32_t d, uint32_t length) {
        return k < calls.size() && calls[k].function == function && calls[k].edi == d &&
               calls[k].ecx == length;
    };
    const bool printed = run.printed && !run.cut;
    unsigned attempts = 0;
    AttemptEnd end = AttemptEnd::stopped;
    while (i < calls.size() && calls[i].function != fn_close) {
        ++attempts;
        require(attempts <= most_attempts,
                attempt_at(attempts, i) + ": an update made more than six attempts");
        require(is(i, fn_erase, units.front(), unit),
                attempt_at(attempts, i) +
                    ": an attempt does not start with the erase of its "
                    "first unit");
        end = AttemptEnd::verify_complete;
        for (const uint8_t function : {fn_erase, fn_write}) {
            for (size_t k = 0; k < units.size() && end == AttemptEnd::verify_complete; ++k) {
                if (!is(i, function, units[k], unit)) {
                    require(i == calls.size(),
                            attempt_at(attempts, i) + ": the call is not the " +
                                (function == fn_erase ? "erase" : "write") +
                                " of the next unit, and the one before it succeeded");
                    end = AttemptEnd::stopped;
                    break;
                }
                if (calls[i++].status != 0)
                    end =
                        function == fn_erase ? AttemptEnd::erase_status : AttemptEnd::write_status;
            }
        }
        if (end == AttemptEnd::verify_complete)
            for (uint32_t d = file_size; d >= verify_chunk; d -= verify_chunk) {
                if (!is(i, fn_read, d, verify_chunk)) {
                    end = AttemptEnd::verify_stopped;
                    break;
                }
                ++i;
            }
        // What follows a failed attempt is the next one's first erase.
        if (i < calls.size() && calls[i].function != fn_close)
            require(end != AttemptEnd::stopped && is(i, fn_erase, units.front(), unit),
                    attempt_at(attempts, i) + ": the attempt ended (" +
                        (end == AttemptEnd::erase_status   ? "erase failed"
                         : end == AttemptEnd::write_status ? "write failed"
                                                           : "verify") +
                        "), and the next call is not the next attempt's first erase");
    }
    const bool failed = end != AttemptEnd::verify_complete && end != AttemptEnd::stopped;
    if (!printed) return;
    if (failed)
        require(attempts == most_attempts,
                "the run ended after attempt " + std::to_string(attempts) +
                    " failed: a failed attempt before the sixth is followed by another");
    const auto ends_with = [&](Message want, const char* why) {
        require(run.message == want, std::string("the run's message is not ") +
                                         std::to_string(static_cast<unsigned>(want)) + ": " + why);
    };
    switch (end) {
        case AttemptEnd::erase_status:
            return ends_with(Message::erase_flash_part_fail, "the sixth attempt's erase failed");
        case AttemptEnd::write_status:
            return ends_with(Message::write_flash_part_fail, "the sixth attempt's write failed");
        case AttemptEnd::verify_stopped:
            require(run.message == Message::flash_rom_cannot_be_programmed ||
                        run.message == Message::file_not_found,
                    "the sixth attempt's verify stopped, and the run's message is not the "
                    "verify's");
            return;
        case AttemptEnd::verify_complete:
            require(run.message == Message::flash_complete ||
                        (attempts == most_attempts &&
                         run.message == Message::flash_rom_cannot_be_programmed),
                    "an attempt's verify read every chunk, and the run ended with neither "
                    "\"Flash Complete\" nor (after the sixth) the verify's message");
            return;
        case AttemptEnd::stopped:
            require(run.message == Message::read_file_fail,
                    "the attempt stopped after a call that succeeded, and not at a failed read "
                    "of the file");
            return;
    }
}

// ---- update -----------------------------------------------------------------

struct UpdateExpectation {
    Span kept;
    Span record;                // the image's record, which receives the board's bytes
    Span checksum;              // the refreshed field (class 38h)
    uint32_t written_from = 0;  // the update writes the top `image size` bytes
};

bool set_aside(const UpdateExpectation& e, uint32_t i) {
    return e.kept.contains(i) || e.record.contains(i) || e.checksum.contains(i);
}

void check_update(const ServiceRun& run, uint16_t bits) {
    const std::vector<uint8_t>& before = *run.before;
    const std::vector<uint8_t>& after = *run.after;
    const std::vector<uint8_t>& image =
        service_image(run.input->line->image, static_cast<uint32_t>(before.size()));
    const auto flash_size = static_cast<uint32_t>(before.size());
    const std::optional<ReportedSizes> sizes = run.firmware->sizes_before_first_change();

    UpdateExpectation e;
    if (reserves(bits)) {
        if (!sizes) return check_untouched(run, "the update keeps an area of sizes never reported");
        const ServiceKept kept =
            service_kept_span(bits, sizes->boot_block_size, sizes->nvram_size, flash_size);
        if (!kept.fits)
            return check_untouched(run, "the reported sizes cannot describe this flash");
        e.kept = kept.span;
        check_kept_unchanged(before, after, e.kept);
    }
    // Every ROM size the firmware's size code names is a whole number of
    // 64 KiB, and none exceeds the flash.
    if (image.size() > flash_size || image.size() < top_size)
        return check_untouched(run, "the image's size is no ROM size of this flash");
    e.written_from = flash_size - static_cast<uint32_t>(image.size());
    check_attempts(run, e.kept, flash_size, static_cast<uint32_t>(image.size()));
    const bool complete = run.printed && run.message == Message::flash_complete;
    // A flash left as it was passes all that follows but a claim of success.
    if (!complete && after == before) return;
    const uint32_t image_top = static_cast<uint32_t>(image.size()) - top_size;
    const uint32_t flash_top = flash_size - top_size;

    const std::optional<RecordPlace> board = find_record(top_of(before));
    const std::optional<RecordPlace> image_record =
        find_record(std::span<const uint8_t>(image).subspan(image_top, top_size));
    // The image's top 64 KiB as the program pass writes it: the utility's
    // store ("$MA", 20h and blanks under the board's record bytes) over the
    // image's record.
    std::vector<uint8_t> carried(image.begin() + image_top, image.end());
    if (board) {
        const image_oracle::Block board_top(before.end() - top_size, before.end());
        carried = image_oracle::carried_image(
            carried, image_oracle::saved_store(board_top, 0, top_size,
                                               image_oracle::mac_record(board_top, 0, top_size)));
    }
    if (board && image_record)
        e.record = {flash_top + image_record->offset,
                    flash_top + image_record->offset + image_record->length};
    const bool refreshes = board && run.firmware_class == 0x38;
    const uint32_t field = checksum_field(carried);
    if (refreshes) e.checksum = {flash_top + field, flash_top + field + 4};

    // What an update may leave: below the image the old bytes; in it the
    // image's, or (cut short) the old or erased ones.
    // Stretches equal to what they should hold are passed in one comparison.
    constexpr uint32_t stretch = 0x1000;
    for (uint32_t i = 0; i < flash_size; ++i) {
        if (i % stretch == 0 && i + stretch <= flash_size &&
            (i + stretch <= e.written_from || i >= e.written_from)) {
            const uint8_t* want = i < e.written_from ? &before[i] : &image[i - e.written_from];
            if (std::memcmp(&after[i], want, stretch) == 0) {
                i += stretch - 1;
                continue;
            }
        }
        if (set_aside(e, i)) continue;
        const uint8_t want = i < e.written_from ? before[i] : image[i - e.written_from];
        if (after[i] == want) continue;
        if (i < e.written_from)
            fail_at("the update changed the flash below its image", i, after[i]);
        if (run.printed && run.message == Message::flash_complete)
            fail_at(
                "after \"Flash Complete\" the flash differs from the image outside the kept "
                "stretch",
                i, after[i]);
        // A unit programmed over a failed erase (a firmware that said
        // otherwise) keeps the bits both bytes clear.
        if (after[i] != before[i] && after[i] != 0xFF && after[i] != (before[i] & want))
            fail_at("an update wrote a byte that is neither the old one, the image's nor erased", i,
                    after[i]);
    }
    if (!run.printed || run.message != Message::flash_complete) return;

    // The image's record holds the carried store;
    // the refreshed field the checksum of those bytes. A failed read of the
    // board's top the firmware called done gave the program other bytes.
    if (run.firmware->covered_a_failed_read()) return;
    for (uint32_t i = e.record.first; i < e.record.end && i < e.record.first + mac_store_size; ++i)
        if (!e.kept.contains(i) && after[i] != carried[i - flash_top])
            fail_at(
                "after \"Flash Complete\" the image's MAC record does not hold the board's code", i,
                after[i]);
    if (refreshes) {
        require(sizes.has_value(),
                "a class 38h update refreshed the checksum without a reported boot block size");
        if (image_record && image_record->length > mac_store_size) return;
        check_refreshed_field(carried, after, field, sizes->boot_block_size, e.kept,
                              "after \"Flash Complete\" the checksum field does not hold the "
                              "sum of the carried image");
    }
}

// ---- M option ---------------------------------------------------------------

void check_mac_code(const ServiceRun& run) {
    if (*run.after == *run.before && !(run.printed && run.message == Message::update_complete))
        return;
    const std::vector<uint8_t>& before = *run.before;
    const std::vector<uint8_t>& after = *run.after;
    const auto flash_size = static_cast<uint32_t>(before.size());
    const uint32_t flash_top = flash_size - top_size;
    const std::optional<ReportedSizes> sizes = run.firmware->sizes_before_first_change();
    const std::optional<RecordPlace> board = find_record(top_of(before));
    const std::string record = new_record(run.input->line->tail);

    // The block as the M option makes it: the board's top 64 KiB with the
    // new record over the board's.
    std::vector<uint8_t> block(before.end() - top_size, before.end());
    if (board)
        for (size_t k = 0; k < record.size() && board->offset + k < top_size; ++k)
            block[board->offset + k] = static_cast<uint8_t>(record[k]);
    const uint32_t field = checksum_field(block);
    const bool usable = sizes && sizes->boot_block_size != 0 &&
                        sizes->boot_block_size <= top_size && sizes->boot_block_size % unit == 0;
    // Units of the top 64 KiB it may rewrite: the top boot block, and those
    // holding the record or (class 38h) the checksum field.
    uint32_t units = 0;
    auto mark = [&](uint32_t first, uint32_t length) {
        for (uint32_t u = first / unit; u <= std::min(first + length - 1, top_size - 1) / unit; ++u)
            units |= 1u << u;
    };
    if (usable) {
        mark(top_size - sizes->boot_block_size, sizes->boot_block_size);
        if (board) mark(board->offset, board->length ? board->length : 1);
        if (run.firmware_class == 0x38) mark(field, 4);
    }
    for (uint32_t i = 0; i < flash_size; ++i) {
        const bool allowed = i >= flash_top && ((units >> ((i - flash_top) / unit)) & 1);
        if (!allowed && after[i] != before[i])
            fail_at("the M option changed the flash outside the units it may rewrite", i, after[i]);
    }
    if (!run.printed || run.message != Message::update_complete) return;
    require(board.has_value(), "\"Update Complete\" on a board without a MAC record");
    require(usable, "\"Update Complete\" without a boot block size that names whole units");
    require(board->length == record.size(), "\"Update Complete\" for a code of another length");
    // Nothing reads the rewritten units back: a failed erase or write the
    // firmware called done, or a failed read of the board's bytes it called
    // done, leaves what nobody could know.
    if (run.firmware->covered_a_failure() || run.firmware->covered_a_failed_read()) return;
    const Span new_bytes{flash_top + board->offset,
                         flash_top + board->offset + static_cast<uint32_t>(record.size())};
    const Span field_bytes =
        run.firmware_class == 0x38 ? Span{flash_top + field, flash_top + field + 4} : Span{};
    for (uint32_t i = flash_top; i < flash_size; ++i) {
        if (field_bytes.contains(i)) continue;
        const uint8_t want =
            new_bytes.contains(i) ? static_cast<uint8_t>(record[i - new_bytes.first]) : before[i];
        if (after[i] != want)
            fail_at(new_bytes.contains(i)
                        ? "after \"Update Complete\" the board's record does not hold the new code"
                        : "after \"Update Complete\" a rewritten unit lost the board's bytes",
                    i, after[i]);
    }
    if (run.firmware_class == 0x38)
        check_refreshed_field(block, after, field, sizes->boot_block_size, {},
                              "after \"Update Complete\" the checksum field does not hold the "
                              "sum of the board's bytes with the new record");
}

// ---- G option ---------------------------------------------------------------

void check_gpnv(const ServiceRun& run) {
    if (*run.after == *run.before && !(run.printed && run.message == Message::gpnv_area_erased))
        return;
    const std::vector<uint8_t>& before = *run.before;
    const std::vector<uint8_t>& after = *run.after;
    const auto flash_size = static_cast<uint32_t>(before.size());
    const std::optional<ReportedSizes> sizes = run.firmware->sizes_before_first_change();
    // The GPNV area's erase calls all name the bottom of the NVRAM area and
    // clear the 8 KiB above it: that stretch, when it lies inside the flash
    // and below the boot block, is all the erase may touch.
    Span gpnv;
    if (sizes) {
        const uint64_t bottom = uint64_t{sizes->boot_block_size} + sizes->nvram_size;
        if (sizes->nvram_size >= gpnv_erase_length && bottom <= flash_size)
            gpnv = {static_cast<uint32_t>(flash_size - bottom),
                    static_cast<uint32_t>(flash_size - bottom + gpnv_erase_length)};
    }
    for (uint32_t i = 0; i < flash_size; ++i) {
        if (after[i] == before[i]) continue;
        if (!gpnv.contains(i))
            fail_at(
                "the GPNV erase changed the flash outside the GPNV stretch below the boot "
                "block",
                i, after[i]);
        if (after[i] != 0xFF) fail_at("the GPNV erase left a byte that is not erased", i, after[i]);
    }
    if (!run.printed || run.message != Message::gpnv_area_erased) return;
    // An erase the service refused but the firmware answered as done: the
    // program, which knows no flash size here, cannot tell.
    if (run.firmware->covered_a_failure()) return;
    require(gpnv.end != 0, "\"Erase GPNV Area OK\" where the reported sizes name no GPNV area");
    for (uint32_t i = gpnv.first; i < gpnv.end; ++i)
        if (after[i] != 0xFF)
            fail_at("after \"Erase GPNV Area OK\" the GPNV stretch is not erased", i, after[i]);
}

}  // namespace

// The record and checksum formats are the image oracle's.
std::optional<RecordPlace> find_record(std::span<const uint8_t> region) {
    const image_oracle::Block block(region.begin(), region.end());
    const image_oracle::MacRecord record =
        image_oracle::mac_record(block, 0, static_cast<uint32_t>(block.size()));
    if (!record.found) return std::nullopt;
    return RecordPlace{record.offset, record.length};
}

uint32_t checksum_field(std::span<const uint8_t> top) {
    return image_oracle::checksum_field(image_oracle::Block(top.begin(), top.end()));
}

uint32_t boot_block_sum(std::span<const uint8_t> top, uint32_t boot_block_size) {
    return 0u -
           image_oracle::sum_of_words(image_oracle::Block(top.begin(), top.end()), boot_block_size);
}

void check_service_run(const ServiceRun& run) {
    if (run.quiet) check_untouched(run, "a run that ended without a message");
    if (run.printed && ends_before_erase(run.message))
        check_untouched(run, "a run that ended before its erase");
    // A firmware that answered nothing wrote nothing: the flash changes only
    // when the run took the direct path to a part behind the service, which
    // the command tail harness checks.
    if (run.firmware->answered().empty()) {
        if (!run.input->part_behind_service) check_untouched(run, "no service call was answered");
        return;
    }
    uint8_t prefix[0x80];
    service_tail_prefix(run.input->line->tail, prefix);
    switch (run.input->line->job) {
        case ServiceJob::update:
            check_update(run, tail_option_bits(prefix, dos_oem_number));
            break;
        case ServiceJob::mac_code:
            check_mac_code(run);
            break;
        case ServiceJob::gpnv:
            check_gpnv(run);
            break;
        case ServiceJob::save:
            // Reads only: the flash stays as it was.
            check_untouched(run, "a save");
            break;
    }
}

void check_saved_file(const std::string* saved, const std::vector<uint8_t>& flash,
                      uint8_t rom_size_code) {
    require(saved != nullptr, "a successful save left no file");
    constexpr uint32_t named[] = {0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x100000, 0x100000};
    if (rom_size_code >= '0' && rom_size_code <= '6')
        require(saved->size() == named[rom_size_code - '0'],
                "a successful save wrote " + std::to_string(saved->size()) +
                    " bytes, not the size the firmware's size code names");
    require(saved->size() <= flash.size(), "a successful save wrote more than the flash holds");
    const std::string top(flash.end() - static_cast<std::ptrdiff_t>(saved->size()), flash.end());
    if (*saved == top) return;
    size_t at = 0;
    while (at < top.size() && (*saved)[at] == top[at]) ++at;
    fail("a successful save wrote " + std::to_string(saved->size()) +
         " bytes that differ from the flash's top from their offset " + std::to_string(at));
}

}  // namespace kovrom_fuzz
