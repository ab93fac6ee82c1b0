/*
 * Turns fuzz bytes into one ServiceCase and builds the flash contents and drive files such a case
 * runs against. The base images depend on the flash size alone, so they are made once per size and
 * kept in static maps, while a case's own board record is written into a copy. Fixed places in an
 * image count from the start of its top 64 KiB, so it must be at least that large. The order of
 * the draws matters: moving one changes what saved inputs mean.
 */
#include "service_case.h"

#include <cstdio>
#include <cstring>

#include "service_oracle.h"
#include "sim/firmware/demo_firmware.h"
#include "sim/firmware/service_faults.h"

namespace kovrom_fuzz {
namespace {

constexpr uint32_t top_size = 0x10000;

// The last field is null for jobs other than update, even where the line names a file, as /G does;
// service_image compares names with strcmp and must not get a null.
constexpr ServiceCommandLine command_lines[] = {
    {" BIOS.ROM", ServiceJob::update, "BIOS.ROM"},
    {" BIOS.ROM /-B", ServiceJob::update, "BIOS.ROM"},
    {" BIOS.ROM /-B /-N", ServiceJob::update, "BIOS.ROM"},
    {" BIOS.ROM /-N /K", ServiceJob::update, "BIOS.ROM"},
    {" SAVED.ROM /S", ServiceJob::save, nullptr},
    {" /M00E0C5112233", ServiceJob::mac_code, nullptr},
    {" BIOS.ROM /G", ServiceJob::gpnv, nullptr},
    {" SHORT.ROM", ServiceJob::update, "SHORT.ROM"},
    {" MACBIOS.ROM", ServiceJob::update, "MACBIOS.ROM"},
    {" MACBIOS.ROM /-N", ServiceJob::update, "MACBIOS.ROM"},
};

uint32_t size_setting(FuzzedDataProvider& input) {
    constexpr uint32_t usual[] = {0x2000, 0x4000, 0x8000, 0x10000};
    if (input.ConsumeBool()) return usual[input.ConsumeIntegralInRange(0, 3)];
    return input.ConsumeIntegral<uint32_t>();
}

std::optional<uint16_t> signature_place(FuzzedDataProvider& input, uint16_t usual) {
    switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return std::nullopt;
        case 1:
            return usual;
        default:
            return input.ConsumeIntegral<uint16_t>();
    }
}

void add_fault(FuzzedDataProvider& input, sim::ServiceFaults& faults) {
    std::string kind;
    switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
            kind = "service-status@" + std::to_string(input.ConsumeIntegralInRange(0, 7)) + ":" +
                   std::to_string(input.ConsumeIntegralInRange(1, 12));
            break;
        case 1:
            kind = "service-info";
            break;
        case 2:
            kind = "check-buffer@" + std::to_string(input.ConsumeIntegralInRange(0, 0x4000));
            break;
        case 3:
            kind = "check-buffer-aaaa@" + std::to_string(input.ConsumeIntegralInRange(0, 0x4000));
            break;
        default:
            kind = "service-stale-read@" + std::to_string(input.ConsumeIntegralInRange(1, 40));
            break;
    }
    sim::parse_service_fault(kind, faults);
}

// The settings of the via686 area board's service, then what the input says.
void decode_service(FuzzedDataProvider& input, ServiceCase& c) {
    sim::ServiceProfile& service = c.service;
    service.port = 0xB2;
    service.mode =
        input.ConsumeBool() ? sim::ServiceMode::parameter_area : sim::ServiceMode::register_image;
    service.rup_offset = signature_place(input, sim::default_rup_offset);
    service.c7s_offset = signature_place(input, sim::default_c7s_offset);
    service.hts_offset = signature_place(input, sim::default_hts_offset);
    service.boot_block_size = size_setting(input);
    service.nvram_size = size_setting(input);
    // Mostly a check the program's 8 KiB of pattern can pass, so that most
    // runs get past the probe to their job.
    service.check_bytes =
        input.ConsumeBool() ? 0x1000 : input.ConsumeIntegralInRange<uint32_t>(0, 0x4000);
    service.check_alignment = input.ConsumeBool() ? 1 : input.ConsumeIntegralInRange(1, 0x1000);
    service.part_name = input.ConsumeRandomLengthString(40);
    const int faults = input.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < faults; ++i) add_fault(input, service.faults);
}

// The demo firmware of any size from 64 KiB up, its size code at F479h
// naming it ('0' 64 KiB, '1' 128 KiB, as the firmware's table has them),
// with an identity block.
std::vector<uint8_t> demo_firmware(uint32_t size, uint8_t revision) {
    std::vector<uint8_t> image = sim::make_demo_firmware(size, revision);
    // The identity block the K option compares: the board's identity and a
    // version number that grows with the revision.
    const std::string identity = "_TG_KOVD\x00" + std::to_string(100 * revision);
    // E100h counts from the top 64 KiB: in a 128 KiB image the block goes to 1E100h.
    std::memcpy(image.data() + size - top_size + 0xE100, identity.data(), identity.size());
    if (size == 0x10000) image[size - top_size + 0xF479] = '0';
    if (size == 0x20000) image[size - top_size + 0xF479] = '1';
    return image;
}

const std::vector<uint8_t>& demo_board_flash(uint32_t flash_size) {
    static std::map<uint32_t, std::vector<uint8_t>> demos;
    // An empty vector marks a size not built yet. Map entries do not move when others are added,
    // so the returned reference stays valid.
    auto& demo = demos[flash_size];
    if (demo.empty()) demo = demo_firmware(flash_size, sim::demo_board_revision);
    return demo;
}

void put(std::vector<uint8_t>& image, size_t at, const char* bytes, size_t count) {
    std::memcpy(image.data() + at, bytes, count);
}

// The newer firmware with a record of six code bytes at 2000h of its top
// 64 KiB and "$BCS" at 100h, its field making the words of the first 16 KiB
// of the top 64 KiB add up to 0.
std::vector<uint8_t> image_with_record(std::vector<uint8_t> image) {
    const size_t top = image.size() - top_size;
    // The byte after $MA is the length of the whole record, 4 + 6 = 0Ah. The count is passed
    // explicitly because the first code byte is 0, where a string length would stop.
    put(image, top + 0x2000, "$MA\x0A\x00\x0B\x0C\x0D\x0E\x0F", 10);
    put(image, top + 0x100, "$BCS", 4);
    const std::span<const uint8_t> block(image.data() + top, top_size);
    const uint32_t field = checksum_field(block);
    // The field is cleared so that its old bytes do not enter the sum. The sum comes after both
    // records because 100h and 2000h lie within the 4000h bytes it covers; a later change there
    // would spoil it.
    for (unsigned i = 0; i < 4; ++i) image[top + field + i] = 0;
    const uint32_t sum =
        boot_block_sum(std::span<const uint8_t>(image.data() + top, top_size), 0x4000);
    for (unsigned i = 0; i < 4; ++i) image[top + field + i] = static_cast<uint8_t>(sum >> (8 * i));
    return image;
}

}  // namespace

// FuzzedDataProvider returns the lowest value once the input is used up, so short inputs decode
// too: an empty one gives BIOS.ROM without options, register mode, no signatures, sizes of 0, no
// answers and no board record.
ServiceCase decode_service_case(FuzzedDataProvider& input) {
    ServiceCase c;
    c.line = &command_lines[input.ConsumeIntegralInRange<size_t>(0, std::size(command_lines) - 1)];
    // Mostly a plain ROM behind the service, so a run the firmware sends down
    // the direct path ends at the identification instead of updating the
    // part there (the command tail harness covers that path).
    c.part_behind_service = input.ConsumeIntegralInRange(0, 7) == 7;
    decode_service(input, c);

    // F000: signatures, parameter areas and any bytes, where the input says.
    const int placements = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < placements; ++i) {
        constexpr const char* signatures[] = {"$RUP", "$C7S", "$HTS", ""};
        std::string bytes = signatures[input.ConsumeIntegralInRange(0, 3)];
        bytes += input.ConsumeRandomLengthString(20);
        const uint32_t at = input.ConsumeIntegral<uint16_t>();
        // Bytes past FFFFh are dropped, since the cast would wrap them to 0000h: four bytes at
        // FFFEh leave two. Where placements overlap, the later one wins.
        for (size_t k = 0; k < bytes.size() && at + k < top_size; ++k)
            c.firmware_overrides[static_cast<uint16_t>(at + k)] = static_cast<uint8_t>(bytes[k]);
    }

    c.answers.resize(input.ConsumeIntegralInRange(0, 6));
    for (Answer& answer : c.answers) {
        answer.call = input.ConsumeIntegralInRange(1, 40);
        answer.status = input.ConsumeBool() ? 0 : input.ConsumeIntegral<uint16_t>();
        answer.ebx = input.ConsumeIntegral<uint32_t>();
        answer.ecx = input.ConsumeIntegral<uint32_t>();
        answer.area =
            input.ConsumeBool() ? "" : input.ConsumeBytesAsString(sim::parameter_area_size);
    }
    // The cast keeps the index from going negative where char is signed: byte 80h is 128, and 128
    // % 3 = 2 picks Y.
    for (char key : input.ConsumeBytesAsString(3))
        c.keys += "\r\x1bY"[static_cast<uint8_t>(key) % 3];

    // The firmware class that has the checksum, and a MAC record on the
    // board: mostly one of the length the M job's code has.
    c.checksum_class = input.ConsumeBool();
    if (input.ConsumeIntegralInRange(0, 3) != 0) {
        BoardRecord record;
        record.offset = static_cast<uint16_t>(input.ConsumeIntegral<uint16_t>() & 0xFFFE);
        const uint8_t length = input.ConsumeBool() ? 10 : input.ConsumeIntegral<uint8_t>();
        // The length counts the four bytes before the code, so 10 leaves six code bytes, as in
        // image_with_record. A length below 4 adds no code bytes.
        record.bytes = std::string("$MA") + static_cast<char>(length);
        record.bytes += input.ConsumeBytesAsString(length > 4 ? length - 4u : 0u);
        // The record must end within the flash, as board_flash_in_place writes all of it: at
        // offset FFF8h ten bytes are cut to eight, while the length byte keeps its value.
        record.bytes.resize(std::min<size_t>(record.bytes.size(), top_size - record.offset));
        c.board_record = record;
    }
    for (Answer& answer : c.answers) answer.window = input.ConsumeRandomLengthString(16);
    // Set last so that no placement drawn above can overwrite the class byte.
    if (c.checksum_class) c.firmware_overrides[0xF409] = 0x38;
    return c;
}

// Readies a used flash for this case without copying it whole: the demo bytes go back over the
// last record, then the new one is written and its range returned in placed. The rest of the flash
// must still be the demo's, as other changes stay. For a 128 KiB flash and ten bytes at 2000h,
// placed becomes 12000h to 1200Ah, end excluded.
void board_flash_in_place(const ServiceCase& input, std::vector<uint8_t>& flash,
                          PlacedRecord& placed) {
    const std::vector<uint8_t>& demo = demo_board_flash(static_cast<uint32_t>(flash.size()));
    std::copy(demo.begin() + static_cast<std::ptrdiff_t>(placed.first),
              demo.begin() + static_cast<std::ptrdiff_t>(placed.end),
              flash.begin() + static_cast<std::ptrdiff_t>(placed.first));
    // Cleared before the early return, so a case without a record does not hand on the old range.
    placed = {};
    if (!input.board_record) return;
    const size_t at = flash.size() - top_size + input.board_record->offset;
    for (size_t i = 0; i < input.board_record->bytes.size(); ++i)
        flash[at + i] = static_cast<uint8_t>(input.board_record->bytes[i]);
    placed = {at, at + input.board_record->bytes.size()};
}

void board_flash(const ServiceCase& input, uint32_t flash_size, std::vector<uint8_t>& flash) {
    const std::vector<uint8_t>& demo = demo_board_flash(flash_size);
    flash.assign(demo.begin(), demo.end());
    PlacedRecord none;
    board_flash_in_place(input, flash, none);
}

struct DriveImages {
    std::vector<uint8_t> plain, recorded, short_image;
    std::map<std::string, std::string> files;
};

const DriveImages& drive_images(uint32_t flash_size) {
    static std::map<uint32_t, DriveImages> made;
    DriveImages& images = made[flash_size];
    if (!images.plain.empty()) return images;
    images.plain = demo_firmware(flash_size, sim::demo_image_revision);
    images.recorded = image_with_record(images.plain);
    // The upper half, so the top bytes stay the same: of 128 KiB the last 64 KiB remain.
    images.short_image.assign(images.plain.end() - flash_size / 2, images.plain.end());
    images.files = {{"BIOS.ROM", {images.plain.begin(), images.plain.end()}},
                    {"MACBIOS.ROM", {images.recorded.begin(), images.recorded.end()}},
                    {"SHORT.ROM", {images.short_image.begin(), images.short_image.end()}}};
    return images;
}

// A name not compared here gives the plain image, so a new drive file needs a line here as well as
// in the files map.
const std::vector<uint8_t>& service_image(const char* name, uint32_t flash_size) {
    const DriveImages& images = drive_images(flash_size);
    if (std::strcmp(name, "MACBIOS.ROM") == 0) return images.recorded;
    if (std::strcmp(name, "SHORT.ROM") == 0) return images.short_image;
    return images.plain;
}

const std::map<std::string, std::string>& service_drive_files(uint32_t flash_size) {
    return drive_images(flash_size).files;
}

// Builds a DOS command tail: a length byte, the text and a carriage return the length does not
// count. For " BIOS.ROM" byte 0 is 9 and the return is at 10. The tail may have at most 126
// characters, so that the return fits in the 128 bytes.
void service_tail_prefix(const char* tail, uint8_t (&prefix)[0x80]) {
    const size_t length = std::strlen(tail);
    std::memset(prefix, 0, sizeof prefix);
    prefix[0] = static_cast<uint8_t>(length);
    std::memcpy(prefix + 1, tail, length);
    prefix[1 + length] = '\r';
}

void describe_service_case(const ServiceCase& c) {
    // The printed fault count takes one for each failing call, one for a stale read and one for a
    // failing get info.
    const sim::ServiceFaults& faults = c.service.faults;
    std::fprintf(
        stderr, "tail '%s', %s mode, sizes %X/%X, %zu service faults, keys %zu\n", c.line->tail,
        c.service.mode == sim::ServiceMode::parameter_area ? "area" : "register",
        static_cast<unsigned>(c.service.boot_block_size),
        static_cast<unsigned>(c.service.nvram_size),
        faults.failing_calls.size() + (faults.stale_read_at ? 1 : 0) + (faults.info_fails ? 1 : 0),
        c.keys.size());
    if (faults.stale_read_at) std::fprintf(stderr, "stale read at %u\n", faults.stale_read_at);
    for (const Answer& a : c.answers)
        std::fprintf(stderr, "answer to call %u: status %X, %zu area bytes, %zu window bytes\n",
                     a.call, a.status, a.area.size(), a.window.size());
    if (c.board_record)
        std::fprintf(stderr, "board record at %X, %zu bytes, length byte %X\n",
                     c.board_record->offset, c.board_record->bytes.size(),
                     static_cast<uint8_t>(c.board_record->bytes[3]));
    std::fprintf(stderr, "class 38h: %s\n", c.checksum_class ? "yes" : "no");
}

}  // namespace kovrom_fuzz
