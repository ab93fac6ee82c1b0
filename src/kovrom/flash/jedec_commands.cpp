#include "kovrom/flash/jedec_commands.h"

#include "kovrom/flash/busy_wait.h"
#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint8_t toggle_bit = 0x40;  // DQ6
constexpr uint8_t erased_byte = 0xFF;
// The confirmation after an erase: up to 2000 reads of the sector's first
// byte, each after about 1 ms (43h toggle periods).
constexpr uint16_t confirm_reads = 2000;
constexpr uint16_t confirm_delay_toggles = 0x43;

void unlock(const CommandAddresses& u) {
    machine::phys_write8(u.first, 0xAA);
    machine::phys_write8(u.second, 0x55);
}

// The six-cycle erase set-up before the erase command byte.
void erase_set_up(const CommandAddresses& u) {
    jedec_command(u, 0x80);
    unlock(u);
}

bool reads_erased(uint32_t sector) {
    for (uint16_t read = 0; read < confirm_reads; ++read) {
        delay_toggles(confirm_delay_toggles);
        if (machine::phys_read8(sector) == erased_byte) return true;
    }
    return false;
}

}  // namespace

void jedec_command(const CommandAddresses& unlock_addresses, uint8_t code) {
    unlock(unlock_addresses);
    machine::phys_write8(unlock_addresses.first, code);
}

void jedec_reset(const CommandAddresses& unlock_addresses) {
    jedec_command(unlock_addresses, 0xF0);
}

bool wait_toggle(uint32_t address, uint32_t bound_toggles) {
    BusyWaitBound bound(bound_toggles, toggle_polls_per_read);
    for (;;) {
        const uint8_t first = machine::phys_read8(address);
        const uint8_t second = machine::phys_read8(address);
        if (((first ^ second) & toggle_bit) == 0) return true;
        if (bound.expired()) return false;
    }
}

bool jedec_erase(JedecAddressing addressing, uint32_t address, uint16_t count) {
    const CommandAddresses u = command_addresses(addressing);
    const FamilyState& family = run.family;
    jedec_reset(u);

    const uint32_t bytes = count == 0 ? 0x10000u : count;
    uint32_t sectors = 1;
    if (family.sector_size != 0) sectors = (bytes + family.sector_size - 1) / family.sector_size;

    uint32_t sector = address;
    for (uint32_t i = 0; i < sectors; ++i, sector += family.sector_size) {
        erase_set_up(u);
        machine::phys_write8(sector, family.erase_command);
        if (!wait_toggle(sector, erase_wait_toggles)) {
            // A part past its time limit returns to read mode on a reset.
            jedec_reset(u);
            return false;
        }
        jedec_reset(u);
        if (!reads_erased(sector)) return false;
    }
    jedec_reset(u);
    return true;
}

bool jedec_program(JedecAddressing addressing, uint32_t destination, const uint8_t* source,
                   uint16_t count) {
    const CommandAddresses u = command_addresses(addressing);
    jedec_reset(u);
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t address = destination + i;
        jedec_command(u, 0xA0);
        machine::phys_write8(address, source[i]);
        if (!wait_toggle(address, program_wait_toggles)) {
            jedec_reset(u);
            return false;
        }
    }
    jedec_reset(u);
    return true;
}

}  // namespace kovrom
