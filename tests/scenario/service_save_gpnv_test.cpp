// The save (S) and the GPNV erase (G) through the firmware's flash service.
#include <gtest/gtest.h>

#include <string>

#include "driver_texts.h"
#include "service_runs.h"

namespace {

using namespace driver_texts;
using namespace service_runs;
using kovrom_test::run_scenario;
using kovrom_test::Scenario;

// Matched with ends_with, so it fixes just the tail of the console; whatever the run prints before
// it is left open.
const std::string saved = "\n\r\n\r\x10 BIOS ROM data saving successful.\n\r";
const std::string cannot_create = long_error("Can't creat file !");

// Works on its own copy of the board, so the caller's stays as loaded and can serve several cases.
// Size and image change together because the expected file is cut out of flash_image by its
// length. The code may disagree with the size on purpose: '0' on a 256 KiB part is such a case.
sim::Board with_size_code(sim::Board board, uint32_t flash_kib, uint8_t code) {
    board.flash.part.clear();  // a plain ROM of the new size behind the service
    board.flash_size = flash_kib * 1024;
    board.flash_image = kovrom_test::make_image(board.flash_size, 0x33);
    board.firmware_overrides[0xF479] = code;
    return board;
}

TEST(ServiceSave, SavesTheSizeTheFirmwareCodeNamesLowestPieceFirst) {
    const sim::Board area = board_with("via686_service_area_512k");
    const struct {
        const char* what;
        sim::Board board;
        uint32_t size;
    } cases[] = {
        {"code '3'", area, 0x80000},
        {"code '5' on a 1 MiB part", with_size_code(area, 1024, '5'), 0x100000},
        {"code '0' on a 256 KiB part: only the top 64 KiB", with_size_code(area, 256, '0'),
         0x10000},
    };
    for (const auto& c : cases) {
        Scenario s;
        s.board_profile = c.board;
        s.words = {"SAVED.ROM", "/S"};
        auto r = run_scenario(s);
        EXPECT_TRUE(r.console.ends_with(saved)) << c.what << "\n" << message_of(r);
        // One read for each 8 KiB: 0x80000 / 0x2000 makes 64 for code '3', 0x10000 / 0x2000 makes
        // 8 for code '0'. A wrong count ends the whole test here, later cases included.
        const auto reads = calls_of(r, 3);
        ASSERT_EQ(reads.size(), c.size / 0x2000) << c.what;
        for (size_t i = 0; i < reads.size(); ++i) {
            // edi is the distance from the flash's top down to the start of the piece, so it falls
            // while the file grows. For code '0' it runs from 0x10000 at read 0 to 0x2000 at read
            // 7, whose piece ends at the top.
            EXPECT_EQ(reads[i].edi, c.size - i * 0x2000) << c.what << ", read " << i;
            EXPECT_EQ(reads[i].ecx, 0x2000u) << c.what;
        }
        // The saved size counts from the top of the flash. For code '0' the substring starts at
        // 0x40000 - 0x10000 = 0x30000; in the other two cases it starts at 0 and is the whole
        // image.
        const std::string flash = kovrom_test::as_string(c.board.flash_image);
        EXPECT_TRUE(
            kovrom_test::same_bytes(flash.substr(flash.size() - c.size), r.files.at("SAVED.ROM")))
            << c.what;
        EXPECT_TRUE(closed(r)) << c.what;
        EXPECT_EQ(r.report.at("files_open_at_end"), 0) << c.what;
    }
}

TEST(ServiceSave, StopsWithTheCreateMessage) {
    const sim::Board area = board_with("via686_service_area_512k");
    const struct {
        const char* what;
        sim::Board board;
        bool file_made;
        // Read calls the service must have seen, the failing one included: a fault on the third
        // read gives 3, not 2.
        size_t reads;
    } cases[] = {
        // A code with no size: nothing to read, and no file emptied for it.
        {"size code '7'", with_size_code(area, 512, '7'), false, 0},
        {"read fails", board_with("via686_service_area_512k", {"service-status@3:3"}), true, 3},
    };
    for (const auto& c : cases) {
        Scenario s;
        s.board_profile = c.board;
        s.words = {"SAVED.ROM", "/S"};
        auto r = run_scenario(s);
        // Both cases end in the same text, so the file's presence and the number of reads are what
        // tell them apart.
        EXPECT_TRUE(r.console.ends_with(cannot_create)) << c.what << "\n" << message_of(r);
        EXPECT_EQ(r.files.count("SAVED.ROM"), c.file_made ? 1u : 0u) << c.what;
        EXPECT_EQ(calls_of(r, 3).size(), c.reads) << c.what;
        EXPECT_TRUE(closed(r)) << c.what;
    }
}

// The boot block is fixed at 64 KiB under the flash's top and the NVRAM lies below it, so the
// NVRAM's bottom is at top distance 0x10000 + nvram_size: 0x20000 for 64 KiB, 0x13000 for 12 KiB.
sim::Board gpnv_board(uint32_t nvram_size, const std::vector<std::string>& faults = {}) {
    sim::Board board = board_with("via686_service_register_512k", faults);
    board.service.boot_block_size = 0x10000;
    board.service.nvram_size = nvram_size;
    return board;
}

TEST(ServiceGpnv, ErasesHalfTheNvramInEightKiBCallsAtTheBottomOfTheNvram) {
    const struct {
        const char* what;
        uint32_t nvram_size;
        // Half the NVRAM in steps of 0x2000, a remainder taking one more call: 0x8000 gives 4,
        // 0x2000 gives 1 and 0x1800 gives 1.
        size_t erase_calls;
    } cases[] = {
        {"64 KiB NVRAM", 0x10000, 4},
        {"16 KiB NVRAM", 0x4000, 1},
        // Half of 12 KiB is no multiple of 8 KiB: the count passes 0 once
        // instead of wrapping round for ever.
        {"12 KiB NVRAM", 0x3000, 1},
    };
    for (const auto& c : cases) {
        const sim::Board board = gpnv_board(c.nvram_size);
        Scenario s;
        s.board_profile = board;
        s.words = {"BIOS.ROM", "/G"};
        auto r = run_scenario(s);
        // Equality rather than a search: a banner or file name line before the message would fail
        // here.
        EXPECT_EQ(r.console, "\n\rErase GPNV Area OK.......\n\r") << c.what;
        const auto erases = calls_of(r, 1);
        EXPECT_EQ(erases.size(), c.erase_calls) << c.what;
        for (const Call& call : erases) {
            // The distance stays the same from call to call, which is why four calls blank no more
            // flash than one.
            EXPECT_EQ(call.edi, 0x10000u + c.nvram_size) << c.what;
            EXPECT_EQ(call.ecx, 0x2000u) << c.what;
        }
        // Only the 8 KiB at the bottom of the NVRAM area became blank.
        std::vector<uint8_t> expected = board.flash_image;
        if (c.erase_calls != 0) {
            // The same place as an offset from the start of the image: 0x80000 - 0x10000 - 0x10000
            // = 0x60000 for the 64 KiB NVRAM.
            const size_t first = board.flash_size - 0x10000 - c.nvram_size;
            std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(first), 0x2000, 0xFF);
        }
        EXPECT_TRUE(kovrom_test::same_bytes(expected, r.flash)) << c.what;
    }
}

TEST(ServiceGpnv, EndsWithItsMessageAlone) {
    const struct {
        const char* what;
        sim::Board board;
        std::string console;
        size_t erase_calls;
    } cases[] = {
        {"no service", sim::default_board(), no_service, 0},
        {"\"$RUP\" only at F000:FFFC", sim::load_board("via686_service_rup_at_end_256k"),
         no_service, 0},
        {"get info fails", gpnv_board(0x10000, {"service-info"}), no_service, 0},
        // Register mode is the only mode the erase uses.
        {"service that answers only the parameter area",
         sim::load_board("via686_service_area_256k"), no_service, 0},
        {"second erase fails", gpnv_board(0x10000, {"service-status@1:2"}),
         "\n\rErase flash part fail!\n\r", 2},
    };
    for (const auto& c : cases) {
        Scenario s;
        s.board_profile = c.board;
        s.words = {"BIOS.ROM", "/G"};
        auto r = run_scenario(s);
        EXPECT_EQ(r.console, c.console) << c.what;
        EXPECT_EQ(calls_of(r, 1).size(), c.erase_calls) << c.what;
        // The flash is compared just for the cases that stop before any erase; when the second
        // erase fails, the first has already been made.
        if (c.erase_calls == 0) {
            EXPECT_TRUE(kovrom_test::same_bytes(c.board.flash_image, r.flash)) << c.what;
        }
    }
}

}  // namespace
