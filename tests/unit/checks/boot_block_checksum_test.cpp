// The boot block checksum over a 64 KiB block in simulated memory: where the
// field is, the sum, the gate, the refresh and the verification patch.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kovrom/checks/boot_block_checksum.h"
#include "support/bound_machine.h"
#include "support/images.h"

namespace kovrom_test {
namespace {

using kovrom::run;

constexpr uint16_t block = 0x3000;
constexpr uint16_t file_chunk = 0x5000;

void put(BoundMachine& machine, uint16_t segment, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        machine.pc().far_write8(segment, static_cast<uint16_t>(i), bytes[i]);
}

std::vector<uint8_t> get(BoundMachine& machine, uint16_t segment, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = machine.pc().far_read8(segment, static_cast<uint16_t>(i));
    return bytes;
}

void put_word(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

void put_tag(std::vector<uint8_t>& bytes, size_t at) {
    bytes[at] = '$', bytes[at + 1] = 'B', bytes[at + 2] = 'C', bytes[at + 3] = 'S';
}

TEST(BootBlockChecksum, FieldFollowsTheFirstAlignedTagBeforeTheLastPosition) {
    struct Case {
        std::vector<size_t> tags;
        uint16_t field;
    };
    const Case cases[] = {
        {{}, 0xFF50},
        {{0x0100}, 0x0104},
        {{0x0000}, 0x0004},
        {{0xFF4C}, 0xFF50},
        {{0xFFF8}, 0xFFFC},
        {{0xFFFC}, 0xFF50},          // nothing would follow it inside the block
        {{0x0102}, 0xFF50},          // not at an offset divisible by 4
        {{0x0102, 0x4000}, 0x4004},  // the unaligned one is passed over
        {{0x8000, 0x0200}, 0x0204},  // the lowest one wins
    };
    BoundMachine machine;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(0x10000, 0xFF);
        for (size_t tag : c.tags) put_tag(bytes, tag);
        put(machine, block, bytes);
        EXPECT_EQ(kovrom::find_checksum_field(block), c.field) << std::hex << c.field;
    }
}

TEST(BootBlockChecksum, SumCoversWholeWordsOfTheBootBlockInsideTheBlock) {
    BoundMachine machine;
    std::vector<uint8_t> bytes(0x10000, 0xFF);
    put_word(bytes, 0x1234 * 4, 0x3FFF);
    put(machine, block, bytes);
    // 16383 words of all ones sum to 2^32 - 16383; the one 0x3FFF makes it 0.
    EXPECT_EQ(kovrom::boot_block_sum(block, 0x10000), 0u);
    // Sizes past the block cover the block and nothing after it.
    EXPECT_EQ(kovrom::boot_block_sum(block, 0x20000), 0u);
    EXPECT_EQ(kovrom::boot_block_sum(block, 0xFFFFFFFF), 0u);
    EXPECT_EQ(kovrom::boot_block_sum(block, 0), 0u);

    std::vector<uint8_t> counted(0x10000, 0);
    put_word(counted, 0, 5);
    put_word(counted, 0x0FFC, 7);
    put_word(counted, 0x1000, 0x100);  // first word past a 4 KiB boot block
    put(machine, block, counted);
    EXPECT_EQ(kovrom::boot_block_sum(block, 0x1000), 0u - 12);
    EXPECT_EQ(kovrom::boot_block_sum(block, 0x1003), 0u - 12);  // a 1-3 byte rest is not covered
    EXPECT_EQ(kovrom::boot_block_sum(block, 0x1004), 0u - 0x10C);
    EXPECT_EQ(kovrom::boot_block_sum(block, 4), 0u - 5);
}

TEST(BootBlockChecksum, GateRefusesABadChecksumOnlyForItsFirmwareClass) {
    BoundMachine machine;
    std::vector<uint8_t> bytes(0x10000, 0xFF);
    put_word(bytes, 0xFF50, 0x3FFF);
    put(machine, block, bytes);
    run.firmware_class = 0x38;
    EXPECT_TRUE(kovrom::check_boot_block(block, 0x10000));
    machine.pc().far_write8(block, 0x10, 0xFE);
    EXPECT_FALSE(kovrom::check_boot_block(block, 0x10000));
    run.firmware_class = 'A';
    EXPECT_TRUE(kovrom::check_boot_block(block, 0x10000));
}

TEST(BootBlockChecksum, RefreshStoresTheComplementAndRemembersTheField) {
    BoundMachine machine;
    run.firmware_class = 0x38;
    std::vector<uint8_t> bytes(0x10000, 0xFF);
    put(machine, block, bytes);
    kovrom::refresh_boot_block_checksum(block, 0x10000);
    std::vector<uint8_t> after = get(machine, block, 0x10000);
    EXPECT_EQ(word_at(after, 0xFF50), 0x3FFFu);
    EXPECT_EQ(run.checksum.checksum_offset, 0xFF50);
    EXPECT_EQ(run.checksum.checksum_work_offset, 0xFF50);
    EXPECT_EQ(run.checksum.checksum_value, 0x3FFFu);
    put_word(bytes, 0xFF50, 0x3FFF);
    EXPECT_TRUE(same_bytes(bytes, after));

    // A tagged field in a block with other contents: the old field value
    // does not count, and the words add up to 0 afterwards.
    std::vector<uint8_t> image = make_image(0x10000, 9);
    put_tag(image, 0x2000);
    put(machine, block, image);
    kovrom::refresh_boot_block_checksum(block, 0x8000);
    EXPECT_EQ(run.checksum.checksum_offset, 0x2004);
    EXPECT_EQ(kovrom::boot_block_sum(block, 0x8000), 0u);
    std::vector<uint8_t> expected = image;
    put_word(expected, 0x2004, run.checksum.checksum_value);
    EXPECT_TRUE(same_bytes(expected, get(machine, block, 0x10000)));
}

TEST(BootBlockChecksum, RefreshLeavesOtherFirmwareClassesAlone) {
    BoundMachine machine;
    run.firmware_class = '7';
    std::vector<uint8_t> image = make_image(0x10000, 3);
    put(machine, block, image);
    kovrom::refresh_boot_block_checksum(block, 0x10000);
    EXPECT_TRUE(same_bytes(image, get(machine, block, 0x10000)));
    EXPECT_EQ(run.checksum.checksum_offset, 0);
}

// The verification walks the eight chunks of the top 64 KiB from the bottom
// up; the value lands once, in the chunk that holds the field.
TEST(BootBlockChecksum, PatchLandsInTheFieldsChunkOnly) {
    struct Case {
        size_t tag;  // 0: no tag, the field at 0xFF50
        uint8_t firmware_class;
        int chunk;  // -1: no patch anywhere
        uint16_t offset;
    };
    const Case cases[] = {
        {0x3FFC, 0x38, 2, 0x0000},  // field at 0x4000: offset 0 of the chunk at 0x4000
        {0, 0x38, 7, 0x1F50},
        {0x1FF8, 0x38, 0, 0x1FFC},
        {0x3FFC, 'A', -1, 0},
    };
    for (const Case& c : cases) {
        BoundMachine machine;
        run.firmware_class = c.firmware_class;
        std::vector<uint8_t> bytes(0x10000, 0x00);
        if (c.tag != 0) put_tag(bytes, c.tag);
        put(machine, block, bytes);
        kovrom::refresh_boot_block_checksum(block, 0x10000);
        run.checksum.checksum_work_offset = run.checksum.checksum_offset;  // start of an attempt
        const std::vector<uint8_t> zeros(0x2000, 0x00);
        for (int chunk = 0; chunk < 8; ++chunk) {
            put(machine, file_chunk, zeros);
            kovrom::patch_checksum_into_chunk(file_chunk, 0);
            std::vector<uint8_t> expected = zeros;
            if (chunk == c.chunk) put_word(expected, c.offset, run.checksum.checksum_value);
            EXPECT_TRUE(same_bytes(expected, get(machine, file_chunk, 0x2000)))
                << "field case " << std::hex << c.tag << " chunk " << chunk;
        }
    }
}

TEST(BootBlockChecksum, NoPatchBeforeAnyRefresh) {
    BoundMachine machine;
    run.firmware_class = 0x38;
    run.checksum.checksum_value = 0x12345678;
    const std::vector<uint8_t> zeros(0x2000, 0x00);
    for (int chunk = 0; chunk < 8; ++chunk) {
        put(machine, file_chunk, zeros);
        kovrom::patch_checksum_into_chunk(file_chunk, 0);
        EXPECT_TRUE(same_bytes(zeros, get(machine, file_chunk, 0x2000))) << chunk;
    }
}

}  // namespace
}  // namespace kovrom_test
