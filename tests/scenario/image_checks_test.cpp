// The image checks on whole runs through the firmware's flash service, with
// images that kovimg makes: the K option's identity check, the boot block
// checksum gate and refresh, the board's MAC record carried into every
// attempt, the missing-record prompt, and the M option.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "driver_texts.h"
#include "kovimg/image_findings.h"
#include "kovimg/image_make.h"
#include "kovimg/rom_layout.h"
#include "service_runs.h"

namespace {

using namespace driver_texts;
using namespace service_runs;
using kovrom_test::as_string;
using kovrom_test::run_scenario;
using kovrom_test::same_bytes;

constexpr uint32_t size_256k = 0x40000;
constexpr uint32_t top = size_256k - 0x10000;
const std::vector<uint8_t> board_code = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

kovimg::ImageRecipe recipe(uint8_t seed, uint8_t firmware_class = 'A') {
    kovimg::ImageRecipe s;
    s.size = size_256k;
    s.random_seed = seed;
    s.firmware_class = firmware_class;
    return s;
}

kovimg::MacRecipe mac(std::vector<uint8_t> code, uint16_t at = 0xF600) {
    return kovimg::MacRecipe{std::move(code), at, std::nullopt};
}

// An update of `image` on `board` whose flash holds `flash`.
kovrom_test::Scenario update_with(const sim::Board& board, const std::vector<uint8_t>& flash,
                                  const std::vector<uint8_t>& image,
                                  const std::vector<std::string>& options = {}) {
    kovrom_test::Scenario s = update(board, options);
    s.flash = flash;
    s.files["BIOS.ROM"] = as_string(image);
    return s;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

const std::string flash_complete = "\r     Flash Complete ....." + blanks(14) + "\n\r";

TEST(ImageChecks, IdentityCheckPassesOrRefusesTheImage) {
    kovimg::ImageRecipe running = recipe(1);
    running.identity = kovimg::IdentityRecipe{"KB7X", "105", 0xF100};
    const std::vector<uint8_t> flash = kovimg::make_image(running);
    const struct {
        const char* what;
        std::string identity;
        std::string version;
        std::string end;
    } cases[] = {
        {"equal", "KB7X", "105", flash_complete},
        {"newer", "KB7X", "106", flash_complete},
        {"older", "KB7X", "104",
         "\n\r   - ERROR -    This BIOS file is older than the current system BIOS....."},
        {"another board", "KB7Y", "200",
         "\n\r   - ERROR -    BIOS veriosn ID not found, this ROM file may not be suitable\n\r" +
             blanks(16) + "for this MB..."},
    };
    const sim::Board board = board_with("via686_service_register_256k");
    for (const auto& c : cases) {
        kovimg::ImageRecipe file = recipe(2);
        file.identity = kovimg::IdentityRecipe{c.identity, c.version, 0xE000};
        const std::vector<uint8_t> image = kovimg::make_image(file);
        // What kovimg shows the user is what the utility goes by.
        const kovimg::Inspection seen = kovimg::inspect_image(image, 0x10000);
        EXPECT_EQ(seen.identity->file_version, std::stoul(c.version));
        auto r = run_scenario(update_with(board, flash, image, {"/K"}));
        EXPECT_TRUE(ends_with(r.console, c.end)) << c.what << "\n" << message_of(r);
        const bool accepted = c.end == flash_complete;
        EXPECT_TRUE(same_bytes(accepted ? image : flash, r.flash)) << c.what;
        if (!accepted) {
            EXPECT_TRUE(calls(r).empty()) << c.what << ": refused before the service";
        }
    }
}

// Class 38h firmware with a boot block of 4000h bytes, the block offsets
// 0-3FFF of the top 64 KiB that the sum covers.
TEST(ImageChecks, BadBootBlockChecksumEndsTheRunBeforeAnythingIsErased) {
    const sim::Board board = board_with("via686_service_class38_256k");
    ASSERT_EQ(board.service.boot_block_size, 0x4000u);
    kovimg::ImageRecipe running = recipe(3, 0x38);
    running.mac = mac(board_code);
    const std::vector<uint8_t> flash = kovimg::make_image(running);

    kovimg::ImageRecipe file = recipe(4, 0x38);
    file.mac = mac({1, 2, 3, 4, 5, 6});
    file.checksum = kovimg::ChecksumRecipe{0x1000, 0x4000, true};
    const std::vector<uint8_t> bad = kovimg::make_image(file);
    ASSERT_FALSE(kovimg::inspect_image(bad, 0x4000).checksum.holds);
    auto r = run_scenario(update_with(board, flash, bad));
    EXPECT_TRUE(ends_with(r.console, long_error("BootBlock Checksum is bad."))) << message_of(r);
    EXPECT_TRUE(calls_of(r, 1).empty()) << "erased";
    EXPECT_TRUE(calls_of(r, 2).empty()) << "written";
    EXPECT_FALSE(closed(r));
    EXPECT_TRUE(same_bytes(flash, r.flash));

    // Firmware of another class carries no checksum: the image is written
    // with the board's record and its checksum field as it stands.
    kovimg::ImageRecipe other_running = running;
    other_running.firmware_class = 'A';
    kovimg::ImageRecipe other_file = file;
    other_file.firmware_class = 'A';
    const std::vector<uint8_t> other_flash = kovimg::make_image(other_running);
    const std::vector<uint8_t> other_image = kovimg::make_image(other_file);
    auto passed = run_scenario(
        update_with(board_with("via686_service_register_256k"), other_flash, other_image));
    EXPECT_TRUE(ends_with(passed.console, flash_complete)) << message_of(passed);
    std::vector<uint8_t> expected = other_image;
    std::copy_n(other_flash.begin() + top + 0xF600, 10, expected.begin() + top + 0xF600);
    EXPECT_TRUE(same_bytes(expected, passed.flash));
}

TEST(ImageChecks, BoardRecordIsCarriedAndTheChecksumRefreshedInEveryAttempt) {
    const sim::Board plain = board_with("via686_service_class38_256k");
    // The first verification fails on the service's read of the top chunk;
    // the second attempt carries the record again and passes.
    const sim::Board failing_once =
        board_with("via686_service_class38_256k", {"service-status@3:47"});
    kovimg::ImageRecipe running = recipe(5, 0x38);
    running.mac = mac(board_code, 0x2000);
    const std::vector<uint8_t> flash = kovimg::make_image(running);

    kovimg::ImageRecipe file = recipe(6, 0x38);
    file.mac =
        mac({1, 2, 3, 4, 5, 6, 7, 8}, 0x1FFA);  // longer than the board's: the store's blanks
    file.checksum = kovimg::ChecksumRecipe{0x0100, 0x4000, false};
    const std::vector<uint8_t> image = kovimg::make_image(file);

    std::vector<uint8_t> expected = image;
    const std::vector<uint8_t> carried = {'$',  'M',  'A',  10,   0xB0, 0xB1,
                                          0xB2, 0xB3, 0xB4, 0xB5, ' ',  ' '};
    std::copy(carried.begin(), carried.end(), expected.begin() + top + 0x1FFA);
    kovimg::write_le32(expected, top + 0x104, 0);
    kovimg::write_le32(expected, top + 0x104,
                       kovimg::boot_block_sum(std::span(expected).subspan(top), 0x4000));

    for (const auto& [board, attempts] : {std::pair{plain, 1u}, std::pair{failing_once, 2u}}) {
        auto r = run_scenario(update_with(board, flash, image));
        EXPECT_TRUE(ends_with(r.console, flash_complete)) << attempts << "\n" << message_of(r);
        EXPECT_EQ(calls_of(r, 1).size(), attempts * (size_256k / 0x1000));
        EXPECT_TRUE(same_bytes(expected, r.flash)) << attempts;
        const kovimg::Inspection written = kovimg::inspect_image(r.flash, 0x4000);
        EXPECT_TRUE(written.checksum.holds);
        // The board's length byte came along: the record now says 10 bytes.
        EXPECT_EQ(written.mac->length, 10);
        EXPECT_EQ(written.mac->code, board_code);
    }
}

// Found by fuzzing the checks: an image whose "$BCS" stands just before its
// "$MA" record, so the checksum field is the record's header. The refreshed
// checksum is written over the carried record's header; the flash then holds
// no record for the verification to carry into the file side, so the board's
// code bytes differ from the file's there. The update must not pass.
TEST(ImageChecks, ChecksumFieldInsideTheMacRecordFailsTheVerify) {
    const sim::Board board = board_with("via686_service_class38_256k");
    kovimg::ImageRecipe running = recipe(9, 0x38);
    running.mac = mac(board_code, 0x2000);
    const std::vector<uint8_t> flash = kovimg::make_image(running);

    kovimg::ImageRecipe file = recipe(10, 0x38);
    file.mac = mac({1, 2, 3, 4, 5, 6}, 0x2004);
    std::vector<uint8_t> image = kovimg::make_image(file);
    const std::string bcs = "$BCS";
    std::copy(bcs.begin(), bcs.end(), image.begin() + top + 0x2000);
    // The boot block sums to zero as the gate wants, the field as it stands.
    // boot_block_sum gives the value that makes the words sum to zero.
    const uint32_t missing = kovimg::boot_block_sum(std::span(image).subspan(top), 0x4000);
    const uint32_t word = uint32_t{image[top]} | uint32_t{image[top + 1]} << 8 |
                          uint32_t{image[top + 2]} << 16 | uint32_t{image[top + 3]} << 24;
    kovimg::write_le32(image, top, word + missing);
    ASSERT_EQ(kovimg::boot_block_sum(std::span(image).subspan(top), 0x4000), 0u);

    auto r = run_scenario(update_with(board, flash, image));
    EXPECT_TRUE(ends_with(r.console,
                          "\n\r   - ERROR -    Flash ROM cannot be correctly programmed....\n\r"))
        << message_of(r);
    EXPECT_EQ(calls_of(r, 1).size(), 6 * (size_256k / 0x1000)) << "six attempts";
    // What the last attempt wrote: the checksum over the record's header,
    // the board's code bytes behind it.
    const uint32_t record = top + 0x2004;
    EXPECT_NE(std::string(r.flash.begin() + record, r.flash.begin() + record + 3), "$MA");
    EXPECT_TRUE(std::equal(board_code.begin(), board_code.end(), r.flash.begin() + record + 4));
}

TEST(ImageChecks, BoardWithoutARecordGetsTheImageUnchanged) {
    const sim::Board board = board_with("via686_service_class38_256k");
    const std::vector<uint8_t> flash = kovimg::make_image(recipe(7, 0x38));
    kovimg::ImageRecipe file = recipe(8, 0x38);
    file.mac = mac({1, 2, 3, 4, 5, 6});
    file.checksum = kovimg::ChecksumRecipe{0x0100, 0x4000, true};  // no gate without a board record
    const std::vector<uint8_t> image = kovimg::make_image(file);
    auto r = run_scenario(update_with(board, flash, image));
    EXPECT_TRUE(ends_with(r.console, flash_complete)) << message_of(r);
    EXPECT_TRUE(same_bytes(image, r.flash));
}

TEST(ImageChecks, ImageWithoutARecordAsksEnterOrEsc) {
    const sim::Board board = board_with("via686_service_register_256k");
    kovimg::ImageRecipe running = recipe(9);
    running.mac = mac(board_code);
    const std::vector<uint8_t> flash = kovimg::make_image(running);
    const std::vector<uint8_t> image = kovimg::make_image(recipe(10));
    const std::string prompt = "\n\r - WARNING -    There is no MAC code in BIOS file.\n\r" +
                               blanks(16) + "Are you sure to write this BIOS into flash ROM ?\n\r" +
                               blanks(16) + "[Enter] to continue Or [Esc] to cancel... ";

    kovrom_test::Scenario esc = update_with(board, flash, image);
    esc.keys = "x\x1b";  // other keys are ignored
    auto r = run_scenario(esc);
    EXPECT_TRUE(ends_with(r.console, prompt)) << message_of(r);
    EXPECT_TRUE(calls_of(r, 1).empty());
    EXPECT_TRUE(calls_of(r, 2).empty());
    EXPECT_TRUE(same_bytes(flash, r.flash));
    EXPECT_EQ(r.report.at("files_open_at_end"), 0);
    EXPECT_EQ(r.report.at("keys_left"), 0);
    // Esc cancels the update: an outcome of its own, apart from the lists'.
    EXPECT_EQ(r.report.at("end_kind"), "cancelled");
    EXPECT_TRUE(r.report.at("end_message").is_null());

    kovrom_test::Scenario enter = update_with(board, flash, image);
    enter.keys = "\r";
    auto go = run_scenario(enter);
    EXPECT_NE(go.console.find(prompt), std::string::npos);
    EXPECT_TRUE(ends_with(go.console, flash_complete)) << message_of(go);
    EXPECT_TRUE(same_bytes(image, go.flash));
    EXPECT_EQ(go.report.at("end_kind"), "success");
}

// The M option on a board whose record holds six code bytes.
kovrom_test::Scenario mac_update(const sim::Board& board, const std::vector<uint8_t>& flash,
                                 const std::string& digits) {
    kovrom_test::Scenario s;
    s.board_profile = board;
    s.flash = flash;
    s.words = {"/M" + digits};
    return s;
}

const std::string update_complete =
    "\n\n\r     Update MAC code now...\r     Update Complete ..... ";

// The class 38h board's flash with the record of six code bytes at
// F000:F600 and "$BCS" at F000:0100, and what the M option with 001122334455
// must make of it: the new code in the record, the field after the tag
// refreshed over the boot block of 4000h bytes.
std::vector<uint8_t> class38_flash() {
    kovimg::ImageRecipe running = recipe(11, 0x38);
    running.mac = mac(board_code, 0xF600);
    running.checksum = kovimg::ChecksumRecipe{0x0100, 0x4000, false};
    return kovimg::make_image(running);
}

std::vector<uint8_t> with_new_code(std::vector<uint8_t> expected) {
    const std::vector<uint8_t> record = {'$', 'M', 'A', 10, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::copy(record.begin(), record.end(), expected.begin() + top + 0xF600);
    kovimg::write_le32(expected, top + 0x104, 0);
    kovimg::write_le32(expected, top + 0x104,
                       kovimg::boot_block_sum(std::span(expected).subspan(top), 0x4000));
    return expected;
}

TEST(ImageChecks, MacUpdateWritesTheNewCodeIntoTheBoardsRecord) {
    const sim::Board board = board_with("via686_service_class38_256k");
    const std::vector<uint8_t> flash = class38_flash();
    auto r = run_scenario(mac_update(board, flash, "001122334455"));
    EXPECT_TRUE(ends_with(r.console, update_complete)) << message_of(r);
    EXPECT_TRUE(same_bytes(with_new_code(flash), r.flash));
    // The unit at F000:0000 (the field) and the one at F000:F000 (the
    // record) alone, each read back once written.
    EXPECT_EQ(distances(calls_of(r, 1)), (std::vector<uint32_t>{0x10000, 0x1000}));
    EXPECT_EQ(distances(calls_of(r, 2)), distances(calls_of(r, 1)));
    const std::vector<Call> reads = calls_of(r, 3);
    ASSERT_EQ(reads.size(), 16u + 2u);
    EXPECT_EQ(distances({reads.end() - 2, reads.end()}), distances(calls_of(r, 1)));
    EXPECT_TRUE(closed(r));
}

// The service reports success for every write; only the read-back shows
// that a unit does not hold what was written, or cannot show it.
TEST(ImageChecks, MacUpdateReadsBackEveryRewrittenUnit) {
    const sim::Board board = board_with("via686_service_class38_256k");
    const std::vector<uint8_t> flash = class38_flash();
    const std::vector<uint8_t> written = with_new_code(flash);
    // A bit the new field's unit wants 0 at F000:0200.
    const int field_unit_bit = std::countr_one(written[top + 0x200]);
    ASSERT_LT(field_unit_bit, 8);
    const struct {
        const char* what;
        std::string fault;
        uint32_t stuck_at;  // flash offset of the byte whose bit stays 1; 0 for none
        int bit;
    } cases[] = {
        // The new code's first byte is 00h.
        {"bit stuck in the record's unit", "service-stuck-bit@0xFFFFF604", top + 0xF604, 0},
        {"bit stuck in the field's unit",
         "service-stuck-bit@0xFFFF0200:" + std::to_string(field_unit_bit), top + 0x200,
         field_unit_bit},
        // The top 64 KiB take 16 reads; the 17th reads the field's unit back.
        {"read-back of the field's unit fails", "service-status@3:17", 0, 0},
        {"read-back of the record's unit fails", "service-status@3:18", 0, 0},
    };
    for (const auto& c : cases) {
        kovrom_test::Scenario s = mac_update(board, flash, "001122334455");
        s.faults = {c.fault};
        auto r = run_scenario(s);
        EXPECT_TRUE(ends_with(r.console, cannot_be_programmed)) << c.what << "\n" << message_of(r);
        std::vector<uint8_t> expected = written;
        if (c.stuck_at != 0) expected[c.stuck_at] |= static_cast<uint8_t>(1u << c.bit);
        EXPECT_TRUE(same_bytes(expected, r.flash)) << c.what;
        EXPECT_EQ(calls_of(r, 2).size(), 2u) << c.what;
        EXPECT_TRUE(closed(r)) << c.what;
    }
}

// Only the units that hold the record are rewritten: the boot block of the
// top 4000h bytes, the reset vector's unit among them, is left alone unless
// the record lies there.
TEST(ImageChecks, MacUpdateRewritesOnlyTheUnitsOfTheRecord) {
    const sim::Board board = board_with("via686_service_register_256k");
    const struct {
        uint16_t record_at;
        std::vector<uint32_t> rewritten;
    } cases[] = {
        {0x9F00, {0x7000}},
        {0x8FFC, {0x8000, 0x7000}},  // across two units
        {0xF600, {0x1000}},          // the reset vector's unit
    };
    for (const auto& c : cases) {
        kovimg::ImageRecipe running = recipe(12);
        running.mac = mac(board_code, c.record_at);
        const std::vector<uint8_t> flash = kovimg::make_image(running);
        auto r = run_scenario(mac_update(board, flash, "a1a2a3a4a5a6"));
        EXPECT_TRUE(ends_with(r.console, update_complete)) << message_of(r);
        std::vector<uint8_t> expected = flash;
        const std::vector<uint8_t> record = {'$', 'M', 'A', 10, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
        std::copy(record.begin(), record.end(), expected.begin() + top + c.record_at);
        EXPECT_TRUE(same_bytes(expected, r.flash)) << c.record_at;
        EXPECT_EQ(distances(calls_of(r, 1)), c.rewritten) << c.record_at;
        EXPECT_EQ(distances(calls_of(r, 2)), c.rewritten) << c.record_at;
    }
}

TEST(ImageChecks, MacUpdateRefusals) {
    kovimg::ImageRecipe eight = recipe(13);
    eight.mac = mac({1, 2, 3, 4, 5, 6, 7, 8});
    kovimg::ImageRecipe empty = recipe(13);
    empty.mac = mac({});
    kovimg::ImageRecipe six = recipe(13);
    six.mac = mac(board_code);
    sim::Board odd_boot_block = board_with("via686_service_register_256k");
    odd_boot_block.service.boot_block_size = 0x1800;
    sim::Board large_boot_block = board_with("via686_service_register_256k");
    large_boot_block.service.boot_block_size = 0x20000;
    sim::Board zero_boot_block = board_with("via686_service_register_256k");
    zero_boot_block.service.boot_block_size = 0;
    const sim::Board info_fails = board_with("via686_service_register_256k", {"service-info"});
    // A failed read of the board's top 64 KiB: the block does not hold the
    // board's bytes and must not be written back.
    const sim::Board read_fails =
        board_with("via686_service_register_256k", {"service-status@3:5"});
    const sim::Board plain = board_with("via686_service_register_256k");
    const struct {
        const char* what;
        const sim::Board& board;
        std::vector<uint8_t> flash;
        std::string end;
    } cases[] = {
        {"size mismatch", plain, kovimg::make_image(eight),
         "\n\rOld MAC CODE : 01 02 03 04 05 06 07 08 \n\rNew MAC CODE : 00 11 22 33 44 55 " +
             long_error("MAC code size not mach.")},
        {"a record of length 4", plain, kovimg::make_image(empty),
         "\n\rOld MAC CODE : \n\rNew MAC CODE : 00 11 22 33 44 55 " +
             long_error("MAC code size not mach.")},
        {"no record", plain, kovimg::make_image(recipe(13)),
         long_error("There is no MAC code on this board.")},
        {"boot block of no whole units", odd_boot_block, kovimg::make_image(six),
         cannot_be_programmed},
        {"boot block past 64 KiB", large_boot_block, kovimg::make_image(six), cannot_be_programmed},
        {"boot block of 0", zero_boot_block, kovimg::make_image(six), cannot_be_programmed},
        {"get info failed", info_fails, kovimg::make_image(six), no_service},
        {"flash top unread", read_fails, kovimg::make_image(six), cannot_be_programmed},
    };
    for (const auto& c : cases) {
        auto r = run_scenario(mac_update(c.board, c.flash, "001122334455"));
        EXPECT_TRUE(ends_with(r.console, c.end)) << c.what << "\n" << message_of(r);
        EXPECT_TRUE(calls_of(r, 1).empty()) << c.what << ": erased";
        EXPECT_TRUE(calls_of(r, 2).empty()) << c.what << ": written";
        EXPECT_TRUE(same_bytes(c.flash, r.flash)) << c.what;
    }
}

}  // namespace
