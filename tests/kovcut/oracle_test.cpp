// What kovcut holds a run to, worked out before anything runs: the image an
// update campaign writes, the flash a complete MAC code update leaves, and
// the kept sizes a board gives when the command line gives none.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kovcut/campaign_image.h"
#include "kovcut/mac_target.h"
#include "kovimg/image_make.h"
#include "sim/board.h"
#include "verdict/board_verdict.h"

namespace {

constexpr uint32_t unit = 0x1000;

TEST(CampaignImage, DiffersInEveryUnitNeedsEveryEraseAndKeepsOnlyTheStartBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> flash;
    };
    kovimg::ImageRecipe with_mac;
    with_mac.size = 0x80000;
    with_mac.random_seed = 3;
    with_mac.mac = kovimg::MacRecipe{{1, 2, 3, 4, 5, 6}, 0xF600, std::nullopt};
    const std::vector<uint8_t> erased(0x40000, 0xFF);
    // A flash that holds the seeded stream an image may be drawn from.
    std::vector<uint8_t> drawn(0x40000);
    std::mt19937_64 random(5);
    for (uint8_t& b : drawn) b = static_cast<uint8_t>(random());
    const Case cases[] = {
        {"the default board's demo firmware", sim::default_board().flash_image},
        {"a 512 KiB image with a MAC record", kovimg::make_image(with_mac)},
        {"an erased flash", erased},
        {"a flash of seeded random bytes", drawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> image = kovcut::campaign_image(c.flash, 5);
        ASSERT_EQ(image.size(), c.flash.size());
        const size_t top = image.size() - 0x10000;
        const size_t reset = top + 0xFFF0;
        const auto start_byte = [&](size_t o) {
            return o == top + 0xF479 || o == top + 0xF409 || (o >= reset && o < reset + 5);
        };
        for (size_t u = 0; u < image.size(); u += unit) {
            EXPECT_FALSE(
                std::equal(image.begin() + u, image.begin() + u + unit, c.flash.begin() + u))
                << "unit at " << std::hex << u;
            // Where the board has a 0 bit, programming without an erase
            // must leave a byte that is not the image's.
            bool zero_bits = false, needs_erase = false;
            for (size_t o = u; o < u + unit; ++o) {
                zero_bits = zero_bits || (!start_byte(o) && c.flash[o] != 0xFF);
                needs_erase = needs_erase || (image[o] & ~c.flash[o]) != 0;
            }
            EXPECT_EQ(needs_erase, zero_bits) << "unit at " << std::hex << u;
        }
        for (size_t o = top; o < image.size(); ++o) {
            if (!start_byte(o)) continue;
            EXPECT_EQ(image[o], c.flash[o]) << "at " << std::hex << o;
        }
        for (size_t o = top; o + 1 < image.size(); o += 2)
            EXPECT_FALSE(image[o] == '$' && image[o + 1] == 'M') << "at " << std::hex << o;
    }
}

// The flash after a complete "/M" is the image kovimg makes with the new
// code in the board's record (and, for class 38h, its checksum over it).
TEST(MacTarget, IsTheImageMadeWithTheNewCode) {
    struct Case {
        const char* what;
        uint8_t firmware_class;
        uint16_t record_at;
        std::optional<kovimg::ChecksumRecipe> checksum;
    };
    const Case cases[] = {
        {"class A, record in the top unit", 'A', 0xF600, std::nullopt},
        {"class A, record below the top unit", 'A', 0xE600, std::nullopt},
        {"class 38h, field behind $BCS", 0x38, 0xE600, kovimg::ChecksumRecipe{0x2000, 0x10000}},
        {"class 38h, default field", 0x38, 0x1000, kovimg::ChecksumRecipe{std::nullopt, 0x10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kovimg::ImageRecipe recipe;
        recipe.random_seed = 9;
        recipe.firmware_class = c.firmware_class;
        recipe.checksum = c.checksum;
        recipe.mac = kovimg::MacRecipe{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, c.record_at, {}};
        const std::vector<uint8_t> board = kovimg::make_image(recipe);
        recipe.mac->code = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
        const std::vector<uint8_t> expected = kovimg::make_image(recipe);

        const kovcut::MacTarget target =
            kovcut::mac_target(board, "0a0B0C0D0E0F", c.firmware_class, 0x10000);
        EXPECT_EQ(target.record_offset, 0x30000u + c.record_at);
        EXPECT_TRUE(target.after == expected);
        EXPECT_EQ(kovcut::record_state(target, board), kovcut::RecordState::old_code);
        EXPECT_EQ(kovcut::record_state(target, expected), kovcut::RecordState::new_code);
        std::vector<uint8_t> torn = board;
        torn[target.record_offset + 9] = 0xFF;  // the last code byte erased, not yet written
        EXPECT_EQ(kovcut::record_state(target, torn), kovcut::RecordState::neither);
    }
}

TEST(MacTarget, RefusesWhatNamesNoUpdate) {
    kovimg::ImageRecipe recipe;
    const std::vector<uint8_t> without_record = kovimg::make_image(recipe);
    recipe.mac = kovimg::MacRecipe{{1, 2, 3, 4, 5, 6}, 0xF600, {}};
    const std::vector<uint8_t> with_record = kovimg::make_image(recipe);
    EXPECT_THROW(kovcut::mac_target(without_record, "0A0B0C0D0E0F", 'A', 0x4000),
                 std::invalid_argument);
    for (const char* digits : {"", "0A0", "0G0B0C0D0E0F"})
        EXPECT_THROW(kovcut::mac_target(with_record, digits, 'A', 0x4000), std::invalid_argument)
            << digits;
    // Another length: the update must refuse, so it leaves the flash as it was.
    EXPECT_TRUE(kovcut::mac_target(with_record, "0A0B", 'A', 0x4000).after == with_record);
}

// The sizes a campaign keeps when its command line gives none, as the
// judgement of each cut takes them: the service's on a board that offers it
// (unless /O sends the run to the hardware), otherwise the part's layout,
// where the firmware keeps its boot block at the top and its NVRAM right
// below; nothing for a part without one.
TEST(AreaSizes, ComeFromTheServiceOrThePartsLayout) {
    struct Case {
        const char* board;
        const char* part;  // nullptr: the board's own
        const char* tail;
        std::optional<verdict::AreaSizes> sizes;
    };
    const Case cases[] = {
        {"via686_service_area_256k", nullptr, " BIOS.ROM /-B /-N", {{0x4000, 0x4000}}},
        {"via686_service_area_512k", nullptr, " BIOS.ROM /-B", {{0x10000, 0x10000}}},
        // /O: the part's layout, not the service's sizes.
        {"via686_service_area_512k", nullptr, " BIOS.ROM /-B /O", {{0x10000, 0x20000}}},
        {"default", nullptr, " BIOS.ROM /-B", {{0x4000, 0x4000}}},
        {"ich5", "SST49LF004A", " BIOS.ROM /-N", {{0x10000, 0x20000}}},
        {"piix4", "AM29F040", " BIOS.ROM /-B", {{0x10000, 0x20000}}},
        {"ich5", "82802AB", " BIOS.ROM /-B", {{0x10000, 0x20000}}},
        {"piix4", "SST28SF040A", " BIOS.ROM /-B", {{0x4000, 0x4000}}},
        {"piix4", "W29C040", " BIOS.ROM /-B", {{0x4000, 0x4000}}},
        {"piix4", "EN29F040A", " BIOS.ROM /-B", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " " + (c.part ? c.part : "") + c.tail);
        sim::Board board = sim::load_board(c.board);
        if (c.part) sim::set_board_part(board, c.part);
        const verdict::TailRequest request =
            verdict::read_tail_request(c.tail, board.dos_oem_number);
        EXPECT_EQ(verdict::area_sizes(board, request), c.sizes);
    }
}

}  // namespace
