#include "kovrom/flash/block_registers.h"

#include "kovrom/machine.h"

namespace kovrom {

namespace {

constexpr unsigned lock_registers = 8;
constexpr uint32_t fwh_block_size = 0x10000;
constexpr uint32_t fwh_part_base = 0xFFF80000u;
constexpr uint32_t registers_256k = 0xFFBC0002u;
constexpr uint32_t registers_512k = 0xFFB80002u;
// The part with ID 3C20h selects its registers with A23 low.
constexpr uint16_t a23_select_id = 0x3C20;
constexpr uint32_t registers_a23_select = 0xFF780002u;
constexpr uint8_t unlocked = 0x00;
// A register write takes effect at once; one that has not after this many
// tries is frozen by its lock-down bit.
constexpr unsigned unlock_tries = 0x100;

void clear_registers(uint32_t first, uint32_t step, unsigned count) {
    for (unsigned k = 0; k < count; ++k) machine::phys_write8(first + k * step, unlocked);
}

bool unlock(uint32_t lock_register) {
    for (unsigned tries = 0; tries < unlock_tries; ++tries) {
        machine::phys_write8(lock_register, unlocked);
        if (machine::phys_read8(lock_register) == unlocked) return true;
    }
    return false;
}

}  // namespace

// The SST 49LF002A has a lock register for each of its sixteen 16 KiB
// blocks. Clearing only every other one (the eight at 32 KiB steps) would
// leave the odd blocks as the part powered up, and a write-locked block stops
// the erase pass half way with the units below it already erased.
void clear_block_registers_256k() {
    clear_registers(registers_256k, 0x4000, 16);
}

void clear_block_registers_512k() {
    clear_registers(registers_512k, 0x10000, lock_registers);
}

uint8_t unlock_fwh_blocks(uint16_t id) {
    const uint32_t first = id == a23_select_id ? registers_a23_select : registers_512k;
    uint8_t locked = 0;
    for (unsigned k = 0; k < lock_registers; ++k)
        if (!unlock(first + k * fwh_block_size)) locked |= static_cast<uint8_t>(1u << k);
    return locked;
}

// Both register windows select the blocks of the part at FFF80000h, block k
// at FFF80000h + k * 64 KiB.
bool in_locked_fwh_block(uint8_t locked, uint32_t address) {
    if (address < fwh_part_base) return false;
    return ((locked >> ((address - fwh_part_base) / fwh_block_size)) & 1) != 0;
}

}  // namespace kovrom
