// Runs through the firmware's flash service where what the user asked to
// keep, and the message at the end, depend on the sizes the service reports
// and on the MAC record: each row says what the flash must hold afterwards,
// worked out from the board's flash, the image and the sizes in the board's
// profile, and how the run must end. Every row runs on the host build and,
// where it is built, on KOVROM.COM too, and the two must agree.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "driver_texts.h"
#include "kovimg/image_make.h"
#include "kovimg/rom_layout.h"
#include "service_runs.h"
#include "support/build_comparison.h"

namespace {

using namespace driver_texts;
using namespace service_runs;
using kovrom_test::Scenario;

struct Row {
    std::string name;
    // The run, and from the same inputs the flash it must leave.
    std::function<Scenario()> scenario;
    std::function<std::vector<uint8_t>(const Scenario&)> flash_after;
    std::string console_ends;
    bool erases = true;  // whether any service erase may be made
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const std::string flash_complete = "\r     Flash Complete ....." + blanks(14) + "\n\r";
const std::string record_size_refused = long_error("MAC code size not mach.");
const std::string gpnv_erased = "\n\rErase GPNV Area OK.......\n\r";

std::vector<uint8_t> power_on_flash(const Scenario& s) {
    return s.flash ? *s.flash : s.board_profile->flash_image;
}

std::vector<uint8_t> image_of(const Scenario& s) {
    return kovrom_test::as_bytes(s.files.at("BIOS.ROM"));
}

std::vector<uint8_t> unchanged(const Scenario& s) {
    return power_on_flash(s);
}

std::vector<uint8_t> whole_image(const Scenario& s) {
    return image_of(s);
}

// The image, but the flash's own bytes from `from` down to `to` (top
// distances, `from` > `to`).
std::function<std::vector<uint8_t>(const Scenario&)> image_keeping(uint32_t from, uint32_t to) {
    return [from, to](const Scenario& s) {
        std::vector<uint8_t> expected = image_of(s);
        const std::vector<uint8_t> flash = power_on_flash(s);
        const size_t size = expected.size();
        std::copy(flash.begin() + static_cast<std::ptrdiff_t>(size - from),
                  flash.begin() + static_cast<std::ptrdiff_t>(size - to),
                  expected.begin() + static_cast<std::ptrdiff_t>(size - from));
        return expected;
    };
}

Scenario update_on(const std::string& board, const std::vector<std::string>& options,
                   const std::vector<std::string>& faults = {}) {
    return update(board_with(board, faults), options);
}

sim::Board sized(const std::string& board, uint32_t boot_block_size, uint32_t nvram_size) {
    sim::Board b = board_with(board);
    b.service.boot_block_size = boot_block_size;
    b.service.nvram_size = nvram_size;
    return b;
}

// An image of `size` bytes with a MAC record of `code` at F000:`at`.
std::vector<uint8_t> with_record(uint8_t seed, std::vector<uint8_t> code, uint16_t at,
                                 uint8_t firmware_class = 'A', uint32_t size = 0x40000) {
    kovimg::ImageRecipe r;
    r.size = size;
    r.random_seed = seed;
    r.firmware_class = firmware_class;
    r.mac = kovimg::MacRecipe{std::move(code), at, std::nullopt};
    return kovimg::make_image(r);
}

Scenario carry(const sim::Board& board, const std::vector<uint8_t>& flash,
               const std::vector<uint8_t>& image, const std::vector<std::string>& options = {}) {
    Scenario s = update(board, options);
    s.flash = flash;
    s.files["BIOS.ROM"] = kovrom_test::as_string(image);
    return s;
}

std::vector<Row> reservation_rows() {
    const char* reg = "via686_service_register_256k";  // boot block 4000h, NVRAM 4000h
    const char* area = "via686_service_area_256k";     // the same sizes
    return {
        // What a sound service gives: the reserved units alone keep the board's bytes.
        {"RegisterKeepsBootBlock", [=] { return update_on(reg, {"/-B"}); },
         image_keeping(0x4000, 0), flash_complete},
        {"AreaKeepsNvram", [=] { return update_on(area, {"/-N"}); }, image_keeping(0x8000, 0x4000),
         flash_complete},
        {"AreaKeepsBoth",
         [=] {
             return update_on(area, {"/-B", "/-N"});
         },
         image_keeping(0x8000, 0), flash_complete},
        // Get info failed: the sizes a reservation needs are unknown.
        {"RegisterInfoFailsKeepBootBlock",
         [] { return update_on("via686_service_info_fails_256k", {"/-B"}); }, unchanged, no_service,
         false},
        {"RegisterInfoFailsKeepNvram",
         [] { return update_on("via686_service_info_fails_256k", {"/-N"}); }, unchanged, no_service,
         false},
        {"AreaInfoFailsKeepBootBlock", [=] { return update_on(area, {"/-B"}, {"service-info"}); },
         unchanged, no_service, false},
        {"AreaInfoFailsUnreserved", [=] { return update_on(area, {}, {"service-info"}); },
         whole_image, flash_complete},
        // Sizes that cannot describe a 256 KiB flash.
        {"BootBlockLargerThanFlash",
         [] { return update_on("via686_service_boot_block_past_flash_256k", {"/-B"}); }, unchanged,
         cannot_be_programmed, false},
        {"BootBlockOfTheWholeFlash", [=] { return update(sized(reg, 0x40000, 0x4000), {"/-B"}); },
         unchanged, cannot_be_programmed, false},
        {"BootBlockAndNvramPastTheFile",
         [=] { return update(sized(reg, 0x20000, 0x30000), {"/-N"}); }, unchanged,
         cannot_be_programmed, false},
        {"NvramOfTheWholeFlash", [=] { return update(sized(reg, 0x4000, 0x40000), {"/-N"}); },
         unchanged, cannot_be_programmed, false},
        {"BootBlockOfNoWholeUnits",
         [] { return update_on("via686_service_boot_block_3800_256k", {"/-B"}); }, unchanged,
         cannot_be_programmed, false},
        {"NvramOfNoWholeUnits", [=] { return update(sized(reg, 0x4000, 0x2800), {"/-N"}); },
         unchanged, cannot_be_programmed, false},
        // A kept area of no bytes keeps nothing of what the screen calls reserved.
        {"KeptBootBlockOfZero", [=] { return update(sized(reg, 0, 0x4000), {"/-B"}); }, unchanged,
         cannot_be_programmed, false},
        {"KeptNvramOfZero", [=] { return update(sized(reg, 0x4000, 0), {"/-N"}); }, unchanged,
         cannot_be_programmed, false},
        {"BothKeptNvramOfZero",
         [=] {
             return update(sized(reg, 0x4000, 0), {"/-B", "/-N"});
         },
         unchanged, cannot_be_programmed, false},
        // Sizes that keep nothing do not stop an update that keeps nothing.
        {"ImplausibleSizesUnreserved",
         [] { return update_on("via686_service_boot_block_past_flash_256k", {}); }, whole_image,
         flash_complete},
    };
}

std::vector<Row> gpnv_rows() {
    const char* reg = "via686_service_register_256k";  // boot block 4000h, NVRAM 4000h
    const auto gpnv = [](const sim::Board& board) {
        return [board] {
            Scenario s = update(board);
            s.words = {"BIOS.ROM", "/G"};
            return s;
        };
    };
    // The 8 KiB at the NVRAM's bottom: top distances 8000h down to 6000h.
    const auto bottom_of_nvram_erased = [](const Scenario& s) {
        std::vector<uint8_t> expected = power_on_flash(s);
        std::fill(expected.end() - 0x8000, expected.end() - 0x6000, 0xFF);
        return expected;
    };
    sim::Board no_size_code = board_with(reg);
    no_size_code.firmware_overrides[0xF479] = '7';
    // Sizes that cannot place the erase in the 256 KiB flash: the service
    // answered, so the sizes, not the service, are what the run refuses.
    return {
        {"GpnvErasesTheBottomOfTheNvram", gpnv(board_with(reg)), bottom_of_nvram_erased,
         gpnv_erased},
        {"GpnvNvramSmallerThanTheErase", gpnv(board_with("via686_service_nvram_1000_256k")),
         unchanged, cannot_be_programmed, false},
        {"GpnvBootBlockPastTheFlash", gpnv(board_with("via686_service_boot_block_past_flash_256k")),
         unchanged, cannot_be_programmed, false},
        {"GpnvBootBlockOfNoWholeUnits", gpnv(board_with("via686_service_boot_block_3800_256k")),
         unchanged, cannot_be_programmed, false},
        {"GpnvNvramOfTheWholeFlash", gpnv(sized(reg, 0x4000, 0x40000)), unchanged,
         cannot_be_programmed, false},
        {"GpnvNvramOfNoWholeUnits", gpnv(sized(reg, 0x4000, 0x3800)), unchanged,
         cannot_be_programmed, false},
        {"GpnvSizesThatWrap", gpnv(sized(reg, 0x4000, 0xFFFFE000)), unchanged, cannot_be_programmed,
         false},
        {"GpnvSizeCodeWithNoSize", gpnv(no_size_code), unchanged, cannot_be_programmed, false},
    };
}

// The M option with the code 00E0C5112233 on the register-mode board whose
// flash is `flash`.
std::function<Scenario()> mac_code_run(const std::vector<uint8_t>& flash,
                                       const std::vector<std::string>& words,
                                       const std::vector<std::string>& faults = {},
                                       const std::string& board = "via686_service_register_256k") {
    return [flash, words, faults, board] {
        Scenario s;
        s.board_profile = board_with(board, faults);
        s.flash = flash;
        s.words = words;
        return s;
    };
}

// The board's flash with the new code in its record at F000:`record_at`
// and, on a board of class 38h, the checksum field refreshed over the boot
// block the service reports.
std::vector<uint8_t> with_new_code(const Scenario& s, uint16_t record_at) {
    std::vector<uint8_t> expected = power_on_flash(s);
    const size_t top = expected.size() - 0x10000;
    const std::vector<uint8_t> code = {0x00, 0xE0, 0xC5, 0x11, 0x22, 0x33};
    std::copy(code.begin(), code.end(),
              expected.begin() + static_cast<std::ptrdiff_t>(top) + record_at + 4);
    const auto& overrides = s.board_profile->firmware_overrides;
    const auto firmware_class = overrides.find(0xF409);
    if (firmware_class != overrides.end() && firmware_class->second == 0x38) {
        const std::span<uint8_t> block = std::span(expected).subspan(top);
        const uint16_t field = kovimg::checksum_field(block);
        kovimg::write_le32(block, field, 0);
        kovimg::write_le32(block, field,
                           kovimg::boot_block_sum(block, s.board_profile->service.boot_block_size));
    }
    return expected;
}

std::function<std::vector<uint8_t>(const Scenario&)> new_code_at(uint16_t record_at) {
    return [record_at](const Scenario& s) { return with_new_code(s, record_at); };
}

const std::string update_complete = "\r     Update Complete ..... ";

std::vector<Row> mac_rows() {
    const char* reg = "via686_service_register_256k";
    const std::vector<uint8_t> six = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
    const std::vector<uint8_t> long_code(36, 0xC7);  // a record of 40 bytes
    return {
        {"BoardRecordCarried",
         [=] {
             return carry(board_with(reg), with_record(1, six, 0xF600),
                          with_record(2, {1, 2, 3, 4, 5, 6}, 0xF600));
         },
         [=](const Scenario& s) {
             std::vector<uint8_t> expected = image_of(s);
             std::copy(six.begin(), six.end(), expected.end() - 0x10000 + 0xF604);
             return expected;
         },
         flash_complete},
        {"BoardRecordLongerThanTheStore",
         [=] {
             return carry(board_with(reg), with_record(1, long_code, 0xF600),
                          with_record(2, long_code, 0xF600));
         },
         unchanged, record_size_refused, false},
        {"ImageRecordLongerThanTheStore",
         [=] {
             return carry(board_with(reg), with_record(1, six, 0xF600),
                          with_record(2, long_code, 0xF600));
         },
         unchanged, record_size_refused, false},
        {"Class38InfoFailsWithABoardRecord",
         [=] {
             return carry(board_with("via686_service_class38_256k", {"service-info"}),
                          with_record(1, six, 0xF600, 0x38), with_record(2, six, 0xF600, 0x38));
         },
         unchanged, no_service, false},
        // The M option: a record below the top boot block bytes changes on the flash too.
        {"MacCodeBelowTheBootBlock", mac_code_run(with_record(3, six, 0x8000), {"/M00E0C5112233"}),
         new_code_at(0x8000), update_complete},
        // O does not apply to M: the code still goes through the service.
        {"MacCodeWithO", mac_code_run(with_record(3, six, 0x8000), {"/O", "/M00E0C5112233"}),
         new_code_at(0x8000), update_complete},
        {"MacCodeWithAnUnusableBootBlock",
         [=] {
             Scenario s;
             s.board_profile = board_with("via686_service_boot_block_3800_256k");
             s.flash = with_record(3, six, 0xF600);
             s.words = {"/M00E0C5112233"};
             return s;
         },
         unchanged, cannot_be_programmed, false},
        // -B and -N keep their areas from the M option too: a unit it must
        // rewrite there ends the run before any erase (boot block 4000h,
        // NVRAM 4000h below it).
        {"MacCodeInTheKeptBootBlock",
         mac_code_run(with_record(3, six, 0xF600), {"/M00E0C5112233", "/-B"}), unchanged,
         cannot_be_programmed, false},
        {"MacCodeBelowTheKeptBootBlock",
         mac_code_run(with_record(3, six, 0x8000), {"/M00E0C5112233", "/-B"}), new_code_at(0x8000),
         update_complete},
        {"MacCodeInTheKeptNvram",
         mac_code_run(with_record(3, six, 0xA000), {"/M00E0C5112233", "/-N"}), unchanged,
         cannot_be_programmed, false},
        {"MacCodeAcrossTheKeptNvramsTop",
         mac_code_run(with_record(3, six, 0xBFFC), {"/M00E0C5112233", "/-N"}), unchanged,
         cannot_be_programmed, false},
        {"MacCodeInTheBootBlockNvramKept",
         mac_code_run(with_record(3, six, 0xF600), {"/M00E0C5112233", "/-N"}), new_code_at(0xF600),
         update_complete},
        {"MacCodeKeptNvramOfNoWholeUnits",
         [=] {
             Scenario s = mac_code_run(with_record(3, six, 0xF600), {"/M00E0C5112233", "/-N"})();
             s.board_profile->service.nvram_size = 0x2800;
             return s;
         },
         unchanged, cannot_be_programmed, false},
        // Class 38h: the checksum field at F000:FF50 lies in the boot block.
        {"MacCodeChecksumFieldInTheKeptBootBlock",
         mac_code_run(with_record(3, six, 0x8000, 0x38), {"/M00E0C5112233", "/-B"}, {},
                      "via686_service_class38_256k"),
         unchanged, cannot_be_programmed, false},
    };
}

// Every service board with a MAC record: a bit of the new code's first byte
// (00h, at F000:8004) stays 1 while the service reports the write done. The
// read-back finds it.
std::vector<Row> mac_read_back_rows() {
    const std::vector<uint8_t> six = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
    const struct {
        const char* board;
        uint8_t firmware_class;
        uint32_t size;
    } boards[] = {
        {"via686_service_register_256k", 'A', 0x40000},
        {"via686_service_register_512k", 'A', 0x80000},
        {"via686_service_area_256k", 'A', 0x40000},
        {"via686_service_area_512k", 'A', 0x80000},
        {"via686_service_class38_256k", 0x38, 0x40000},
        {"via686_service_class38_512k", 0x38, 0x80000},
        {"via686_service_boot4k_256k", 'A', 0x40000},
        {"via686_service_nvram_1000_256k", 'A', 0x40000},
    };
    std::vector<Row> rows;
    for (const auto& b : boards) {
        const std::vector<uint8_t> flash = with_record(4, six, 0x8000, b.firmware_class, b.size);
        rows.push_back(
            {std::string("MacCodeReadBack_") + b.board,
             mac_code_run(flash, {"/M00E0C5112233"}, {"service-stuck-bit@0xFFFF8004"}, b.board),
             [](const Scenario& s) {
                 std::vector<uint8_t> expected = with_new_code(s, 0x8000);
                 expected[expected.size() - 0x10000 + 0x8004] |= 1;
                 return expected;
             },
             cannot_be_programmed});
    }
    return rows;
}

std::vector<Row> all_rows() {
    std::vector<Row> rows;
    for (auto part : {reservation_rows(), gpnv_rows(), mac_rows(), mac_read_back_rows()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class ServiceKeeps : public testing::TestWithParam<Row> {};

TEST_P(ServiceKeeps, FlashAndLastMessage) {
    const Row& row = GetParam();
    Scenario s = row.scenario();
    s.build = kovrom_test::com_build_unavailable().empty() ? kovrom_test::Build::both
                                                           : kovrom_test::Build::host;
    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);
    EXPECT_TRUE(ends_with(r.console, row.console_ends)) << message_of(r);
    EXPECT_TRUE(kovrom_test::same_bytes(row.flash_after(s), r.flash));
    if (!row.erases) {
        EXPECT_TRUE(calls_of(r, 1).empty()) << "erased";
    }
    EXPECT_EQ(r.report.at("files_open_at_end"), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServiceKeeps, testing::ValuesIn(all_rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
