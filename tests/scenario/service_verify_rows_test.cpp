// The service path's verification on whole runs, on the host build and on
// KOVROM.COM (compared): a boot block of one 4 KiB unit kept by "-B" and
// "-N", the board's MAC record carried into an image whose record crosses
// an 8 KiB boundary, a record the flash does not hold as written, and failed
// reads of chunks that the passes left alone or not. Every row states what
// the flash holds afterwards, from the image, the board's flash and the
// board's sizes, and the run's last message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "kovimg/image_make.h"
#include "kovimg/rom_layout.h"
#include "service_runs.h"
#include "support/images.h"
#include "support/scenario.h"

namespace {

using kovrom_test::Scenario;

constexpr uint32_t size_256k = 0x40000;
constexpr uint32_t top = size_256k - 0x10000;  // file offset of the top 64 KiB
constexpr uint32_t flash_base = 0xFFFC0000;    // physical address of a 256 KiB part
constexpr uint16_t checksum_tag = 0x0100;      // "$BCS" on class 38h images
const char* const complete = "Flash Complete .....";
const char* const not_programmed = "Flash ROM cannot be correctly programmed....";

const std::vector<uint8_t> board_code = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
const std::vector<uint8_t> image_code = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

struct Row {
    std::string name;
    std::string board;
    std::vector<std::string> options = {};      // after the file name
    std::vector<std::string> faults = {};       // as for --fault
    std::optional<uint16_t> board_mac_at = {};  // the flash's record, top 64 KiB offset
    std::optional<uint16_t> image_mac_at = {};  // the file's record
    std::optional<uint32_t> stuck_bit = {};     // physical address of a bit 0 stuck at 1
    std::string message;                        // the last message
    unsigned attempts;                          // erase passes the run makes
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

std::vector<uint8_t> record(const std::vector<uint8_t>& code) {
    std::vector<uint8_t> bytes = {'$', 'M', 'A', static_cast<uint8_t>(code.size() + 4)};
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
}

kovimg::ImageRecipe recipe(uint8_t seed, uint8_t firmware_class, std::optional<uint16_t> mac_at,
                           const std::vector<uint8_t>& code) {
    kovimg::ImageRecipe r;
    r.size = size_256k;
    r.random_seed = seed;
    r.firmware_class = firmware_class;
    if (mac_at) r.mac = kovimg::MacRecipe{code, *mac_at, std::nullopt};
    if (firmware_class == 0x38) r.checksum = kovimg::ChecksumRecipe{checksum_tag, 0x4000, false};
    return r;
}

struct RowRun {
    Scenario scenario;
    std::vector<uint8_t> flash;  // at power-on
    std::vector<uint8_t> image;
    sim::Board board;
};

RowRun setup_of(const Row& row) {
    RowRun s;
    s.board = service_runs::board_with(row.board);
    const uint8_t firmware_class =
        s.board.firmware_overrides.count(0xF409) != 0 ? s.board.firmware_overrides.at(0xF409) : 'A';
    s.flash = kovimg::make_image(recipe(21, firmware_class, row.board_mac_at, board_code));
    s.image = kovimg::make_image(recipe(22, firmware_class, row.image_mac_at, image_code));
    // A stuck bit shows only where the image wants it 0.
    if (row.stuck_bit) s.image[*row.stuck_bit - flash_base] &= 0xFE;
    s.scenario = service_runs::update(s.board, row.options);
    s.scenario.flash = s.flash;
    s.scenario.files["BIOS.ROM"] = kovrom_test::as_string(s.image);
    s.scenario.faults = row.faults;
    if (row.stuck_bit) {
        char fault[40];
        std::snprintf(fault, sizeof fault, "service-stuck-bit@%08X", *row.stuck_bit);
        s.scenario.faults.push_back(fault);
    }
    return s;
}

bool has_option(const Row& row, const char* option) {
    return std::find(row.options.begin(), row.options.end(), option) != row.options.end();
}

// The image as the board should hold it: the areas "-B" and "-N" keep (the
// board's sizes, the NVRAM directly below the boot block) as they were, the
// board's record over the image's (the image's length of it, blanks past a
// shorter board record), the checksum made to hold again on class 38h, and
// a stuck bit at 1.
std::vector<uint8_t> expected_flash(const Row& row, const RowRun& s) {
    std::vector<uint8_t> expected = s.image;
    if (row.board_mac_at && row.image_mac_at) {
        std::vector<uint8_t> carried = record(board_code);
        carried.resize(32, ' ');
        const size_t length = image_code.size() + 4;
        std::copy_n(carried.begin(), length, expected.begin() + top + *row.image_mac_at);
        if (s.board.firmware_overrides.count(0xF409) != 0) {
            const size_t field = top + checksum_tag + 4;
            kovimg::write_le32(expected, field, 0);
            kovimg::write_le32(expected, field,
                               kovimg::boot_block_sum(std::span(expected).subspan(top),
                                                      s.board.service.boot_block_size));
        }
    }
    const uint32_t boot_block = s.board.service.boot_block_size;
    const uint32_t nvram = s.board.service.nvram_size;
    const auto keep = [&](uint32_t high, uint32_t low) {  // top distances
        std::copy(s.flash.end() - high, s.flash.end() - low, expected.end() - high);
    };
    if (has_option(row, "/-B")) keep(boot_block, 0);
    if (has_option(row, "/-N")) keep(boot_block + nvram, boot_block);
    if (row.stuck_bit) expected[*row.stuck_bit - flash_base] |= 0x01;
    return expected;
}

const std::string register_board = "via686_service_register_256k";
const std::string boot4k_board = "via686_service_boot4k_256k";
const std::string class38_board = "via686_service_class38_256k";

// Reads of the service: 16 for the board's top 64 KiB, then one per 8 KiB
// chunk from the bottom, so the chunk at top distance d is read by call
// 16 + (0x40000 - d) / 0x2000 + 1 in the first attempt.
std::string failed_read_of_chunk(uint32_t top_distance) {
    return "service-status@3:" + std::to_string(16 + (size_256k - top_distance) / 0x2000 + 1);
}

const std::vector<Row> rows = {
    // A 4 KiB boot block: the chunk that holds it is compared in its other
    // half only, and what the NVRAM leaves of a chunk is compared too.
    {.name = "BootBlockOf4KiBKept",
     .board = boot4k_board,
     .options = {"/-B"},
     .message = complete,
     .attempts = 1},
    {.name = "NvramBelowA4KiBBootBlockKept",
     .board = boot4k_board,
     .options = {"/-N"},
     .message = complete,
     .attempts = 1},
    {.name = "BootBlockOf4KiBAndNvramKept",
     .board = boot4k_board,
     .options = {"/-B", "/-N"},
     .message = complete,
     .attempts = 1},
    {.name = "StuckBitBesideA4KiBBootBlock",
     .board = boot4k_board,
     .options = {"/-B"},
     .stuck_bit = 0xFFFFE800,
     .message = not_programmed,
     .attempts = 6},
    // The board's record carried into an image record that crosses an 8 KiB
    // boundary: at its "$M", after its header, in its code bytes.
    {.name = "RecordHeaderAcrossAChunk",
     .board = register_board,
     .board_mac_at = 0xF600,
     .image_mac_at = 0x3FFE,
     .message = complete,
     .attempts = 1},
    {.name = "RecordCodeAcrossAChunk",
     .board = register_board,
     .board_mac_at = 0xF600,
     .image_mac_at = 0x5FF8,
     .message = complete,
     .attempts = 1},
    {.name = "RecordCodeInTheNextChunk",
     .board = register_board,
     .board_mac_at = 0xF600,
     .image_mac_at = 0x9FFC,
     .message = complete,
     .attempts = 1},
    {.name = "BoardRecordAcrossAChunk",
     .board = register_board,
     .board_mac_at = 0x1FFE,
     .image_mac_at = 0x3FFE,
     .message = complete,
     .attempts = 1},
    {.name = "RecordAcrossAChunkWithTheChecksum",
     .board = class38_board,
     .board_mac_at = 0xF600,
     .image_mac_at = 0x3FFA,
     .message = complete,
     .attempts = 1},
    {.name = "RecordAcrossAChunkKeepingNvram",
     .board = register_board,
     .options = {"/-N"},
     .board_mac_at = 0xF600,
     .image_mac_at = 0x5FFA,
     .message = complete,
     .attempts = 1},
    // The flash's record is not what was written: a stuck bit in the carried
    // code, in one across a boundary, and in an image's own record.
    {.name = "StuckBitInTheCarriedRecord",
     .board = register_board,
     .board_mac_at = 0xF600,
     .image_mac_at = 0x8000,
     .stuck_bit = flash_base + top + 0x8004,
     .message = not_programmed,
     .attempts = 6},
    {.name = "StuckBitInACarriedRecordAcrossAChunk",
     .board = register_board,
     .board_mac_at = 0xF600,
     .image_mac_at = 0x3FFE,
     .stuck_bit = flash_base + top + 0x4004,
     .message = not_programmed,
     .attempts = 6},
    {.name = "StuckBitInTheImagesOwnRecord",
     .board = register_board,
     .image_mac_at = 0xF600,
     .stuck_bit = flash_base + top + 0xF605,
     .message = not_programmed,
     .attempts = 6},
    // Failed service reads: a chunk the passes left alone is not compared,
    // one with a unit that was written is.
    {.name = "FailedReadOfAKeptChunk",
     .board = register_board,
     .options = {"/-B"},
     .faults = {failed_read_of_chunk(0x4000)},
     .message = complete,
     .attempts = 1},
    {.name = "StaleReadOfAKeptChunk",
     .board = register_board,
     .options = {"/-B"},
     .faults = {"service-stale-read@" + std::to_string(16 + (size_256k - 0x2000) / 0x2000 + 1)},
     .message = complete,
     .attempts = 1},
    {.name = "FailedReadOfAKeptNvramChunk",
     .board = register_board,
     .options = {"/-N"},
     .faults = {failed_read_of_chunk(0x6000)},
     .message = complete,
     .attempts = 1},
    // A failed file read puts every later chunk out of place, kept or not:
    // the 8 pieces of the program pass, then the chunk at 4000h.
    {.name = "FailedFileReadOfAKeptChunk",
     .board = register_board,
     .options = {"/-B"},
     .faults = {"file-read@" + std::to_string(8 + (size_256k - 0x4000) / 0x2000 + 1)},
     .message = complete,
     .attempts = 2},
    {.name = "FailedReadOfAHalfKeptChunk",
     .board = boot4k_board,
     .options = {"/-B"},
     .faults = {failed_read_of_chunk(0x2000)},
     .message = complete,
     .attempts = 2},
};

class ServiceVerifyRows : public testing::TestWithParam<Row> {};

TEST_P(ServiceVerifyRows, EndWithTheFlashAndMessageTheyShould) {
    const Row& row = GetParam();
    RowRun s = setup_of(row);
    if (kovrom_test::com_build_unavailable().empty()) s.scenario.build = kovrom_test::Build::both;
    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s.scenario);
    EXPECT_EQ(r.report.at("end_message"), row.message) << service_runs::message_of(r);
    EXPECT_TRUE(kovrom_test::same_bytes(expected_flash(row, s), r.flash));
    unsigned attempts = 0;
    for (const service_runs::Call& call : service_runs::calls_of(r, 1))
        attempts += call.edi == size_256k;
    EXPECT_EQ(attempts, row.attempts);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServiceVerifyRows, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
