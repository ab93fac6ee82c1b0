#include "kovrom/checks/boot_block_checksum.h"

#include "kovrom/machine.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint16_t last_tag_position = 0xFFFC;  // a field after it would leave the block
constexpr uint16_t default_field = 0xFF50;
constexpr uint16_t sum_piece = 64;

// Low byte first, the order in which boot_block_sum puts its words together.
void write_dword(uint16_t segment, uint16_t offset, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    machine::far_write_block(segment, offset, bytes, 4);
}

bool class_has_checksum() {
    return run.firmware_class == checksum_firmware_class;
}

}  // namespace

uint16_t find_checksum_field(uint16_t block) {
    // The last offset tested is 0xFFF8, so the result lies between 4 and 0xFFFC. It is never 0,
    // which leaves 0 free to mean "no refresh ran" in checksum_offset.
    for (uint16_t offset = 0; offset < last_tag_position;
         offset = static_cast<uint16_t>(offset + 4))
        if (machine::far_read8(block, offset) == '$' &&
            machine::far_read8(block, offset + 1) == 'B' &&
            machine::far_read8(block, offset + 2) == 'C' &&
            machine::far_read8(block, offset + 3) == 'S')
            return static_cast<uint16_t>(offset + 4);
    return default_field;
}

uint32_t boot_block_sum(uint16_t block, uint32_t boot_block_size) {
    const uint32_t covered =
        (boot_block_size < top_block_size ? boot_block_size : top_block_size) & ~3u;
    uint32_t sum = 0;
    uint8_t piece[sum_piece];
    for (uint32_t offset = 0; offset < covered; offset += sum_piece) {
        const uint32_t left = covered - offset;
        const uint16_t count = left < sum_piece ? static_cast<uint16_t>(left) : sum_piece;
        machine::far_read_block(block, static_cast<uint16_t>(offset), piece, count);
        for (uint16_t i = 0; i < count; i = static_cast<uint16_t>(i + 4))
            sum += uint32_t{piece[i]} | uint32_t{piece[i + 1]} << 8 | uint32_t{piece[i + 2]} << 16 |
                   uint32_t{piece[i + 3]} << 24;
    }
    return 0u - sum;
}

bool check_boot_block(uint16_t block, uint32_t boot_block_size) {
    return !class_has_checksum() || boot_block_sum(block, boot_block_size) == 0;
}

void refresh_boot_block_checksum(uint16_t block, uint32_t boot_block_size) {
    if (!class_has_checksum()) return;
    ChecksumState& checksum = run.checksum;
    const uint16_t field = find_checksum_field(block);
    checksum.checksum_offset = field;
    checksum.checksum_work_offset = field;
    // The old value must not enter the sum. If the other words add up to 0x10, the field gets
    // 0xFFFFFFF0 and the total wraps to 0.
    write_dword(block, field, 0);
    checksum.checksum_value = boot_block_sum(block, boot_block_size);
    write_dword(block, field, checksum.checksum_value);
}

void patch_checksum_into_chunk(uint16_t segment, uint16_t offset) {
    ChecksumState& checksum = run.checksum;
    if (class_has_checksum() && checksum.checksum_offset != 0 &&
        checksum.checksum_work_offset < verify_chunk_size)
        write_dword(segment, static_cast<uint16_t>(offset + checksum.checksum_work_offset),
                    checksum.checksum_value);
    checksum.checksum_work_offset =
        static_cast<uint16_t>(checksum.checksum_work_offset - verify_chunk_size);
}

}  // namespace kovrom
