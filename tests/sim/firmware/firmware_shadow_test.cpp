// Segment F000 is the shadow of the top 64 KiB of the flash at power-on,
// with the board's overrides; the demo firmware has the bytes a classic
// firmware keeps there.
#include <gtest/gtest.h>

#include "sim/firmware/demo_firmware.h"
#include "support/model_pc.h"

using sim_test::make_pc;

namespace {

TEST(FirmwareShadow, MirrorsTheTopOfTheFlashForEverySize) {
    for (uint32_t kib : {64u, 256u, 512u, 1024u}) {
        sim::Board board = sim::default_board();
        board.flash.part.clear();  // a plain ROM of each size
        board.flash_size = kib * 1024;
        board.flash_image.assign(board.flash_size, 0x00);
        for (uint32_t i = 0; i < board.flash_size; ++i)
            board.flash_image[i] = static_cast<uint8_t>((i >> 16) * 0x11 + i);
        auto pc = make_pc(board);
        const uint32_t top = board.flash_size - 0x10000;
        for (uint32_t offset : {0x0000u, 0xF409u, 0xF479u, 0xFFFFu})
            EXPECT_EQ(pc->far_read8(0xF000, static_cast<uint16_t>(offset)),
                      board.flash_image[top + offset])
                << kib << " KiB, offset " << std::hex << offset;
    }
}

TEST(FirmwareShadow, OverridesReplaceBytesAndWritesAreIgnored) {
    sim::Board board = sim::default_board();
    board.firmware_overrides = {{0xF479, 0x33}, {0xF409, 0x38}};
    auto pc = make_pc(board);
    EXPECT_EQ(pc->far_read8(0xF000, 0xF479), 0x33);
    EXPECT_EQ(pc->far_read8(0xF000, 0xF409), 0x38);
    EXPECT_EQ(pc->flash_contents()[board.flash_size - 0x10000 + 0xF479], '2')
        << "the flash itself keeps its byte";
    pc->far_write8(0xF000, 0x1234, 0x00);
    EXPECT_EQ(pc->far_read8(0xF000, 0x1234),
              board.flash_image[board.flash_size - 0x10000 + 0x1234]);
}

TEST(DemoFirmware, HoldsAClassicFirmwaresFixedBytes) {
    const auto image = sim::make_demo_firmware(256 * 1024, sim::demo_image_revision);
    const size_t f000 = image.size() - 0x10000;
    EXPECT_EQ(image[f000 + 0xF479], '2');
    EXPECT_NE(image[f000 + 0xF409], '8');
    const uint8_t reset[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};
    EXPECT_TRUE(std::equal(std::begin(reset), std::end(reset), image.begin() + f000 + 0xFFF0));
    const std::string text(image.begin(), image.end());
    EXPECT_EQ(text.find("$RUP"), std::string::npos);
    EXPECT_NE(sim::make_demo_firmware(256 * 1024, sim::demo_board_revision), image)
        << "the board's firmware and DEMO.ROM differ";
    EXPECT_EQ(sim::make_demo_firmware(512 * 1024, 1)[0x80000 - 0x10000 + 0xF479], '3');
}

}  // namespace
