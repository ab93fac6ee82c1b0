#include "kovrom/flash/jedec_commands.h"

#include "kovrom/flash/busy_wait.h"
#include "kovrom/flash/command_bytes.h"
#include "kovrom/flash/flash_base.h"
#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"

namespace kovrom {
namespace {

constexpr uint8_t toggle_bit = 0x40;  // DQ6
constexpr uint8_t erased_byte = 0xFF;
// The confirmation after an erase: up to 2000 reads of the sector's first
// byte, each after about 1 ms (43h toggle periods).
constexpr uint16_t confirm_reads = 2000;
constexpr uint16_t confirm_delay_toggles = 0x43;

// Some parts (the W49V002 family) enter and leave their ID mode about 10 us
// after the command; until then they answer as before it. Of a wait of n
// level changes of the refresh toggle the first may count at once (the level
// is already there) and the second just after, so only n - 2 whole levels of
// 15.085 us are sure: 10 us from any phase takes three.
constexpr uint16_t id_mode_settle_toggles = 3;

// EON parts put a continuation code at offsets 0 and 1 and their own codes
// at 100h (maker) and 101h (device).
constexpr uint16_t eon_ids[] = {0x921C, 0x041C};
// A x16 part in byte mode answers its device code at byte address 2.
constexpr uint16_t byte_mode_id = 0xD204;

void unlock(const CommandAddresses& u) {
    machine::phys_write8(u.first, jedec_unlock_first);
    machine::phys_write8(u.second, jedec_unlock_second);
}

// The six-cycle erase set-up before the erase command byte.
void erase_set_up(const CommandAddresses& u) {
    jedec_command(u, jedec_erase_set_up);
    unlock(u);
}

bool reads_erased(uint32_t sector) {
    for (uint16_t read = 0; read < confirm_reads; ++read) {
        delay_toggles(confirm_delay_toggles);
        if (machine::phys_read8(sector) == erased_byte) return true;
    }
    return false;
}

// Three ways in turn: the EON codes at 100h/101h (device first), the
// byte-mode pair at 0/2, the plain pair at 0/1. The last two each read the
// maker byte at the base just before their device byte, so the base is read
// twice when the byte-mode try fails. Keep both reads: a part still entering
// its ID mode answers an early read with array data, and every read is a
// cycle the part sees, so reusing the first byte would pair a stale maker
// byte with the device code and change what the bus shows.
uint16_t read_autoselect_codes(uint32_t base) {
    const uint8_t eon_device = machine::phys_read8(base + 0x101);
    const uint16_t eon = id_word(machine::phys_read8(base + 0x100), eon_device);
    for (const uint16_t id : eon_ids)
        if (eon == id) return eon;
    const uint8_t manufacturer = machine::phys_read8(base);
    const uint16_t byte_mode = id_word(manufacturer, machine::phys_read8(base + 2));
    if (byte_mode == byte_mode_id) return byte_mode;
    const uint8_t maker = machine::phys_read8(base);
    return id_word(maker, machine::phys_read8(base + 1));
}

}  // namespace

uint16_t read_jedec_id(JedecAddressing addressing, ProbeTrace trace) {
    uint32_t base;
    if (!flash_base(&base)) return no_id_read;
    // ID reads unlock relative to the flash base.
    const CommandAddresses unlock = {base + addressing.first, base + addressing.second};
    jedec_reset(unlock);
    jedec_command(unlock, jedec_autoselect);
    delay_toggles(id_mode_settle_toggles);
    const uint16_t id = read_autoselect_codes(base);
    if (trace != nullptr) trace(addressing.second, id);
    jedec_reset(unlock);
    delay_toggles(id_mode_settle_toggles);
    return id;
}

void jedec_command(const CommandAddresses& unlock_addresses, uint8_t code) {
    unlock(unlock_addresses);
    machine::phys_write8(unlock_addresses.first, code);
}

void jedec_reset(const CommandAddresses& unlock_addresses) {
    jedec_command(unlock_addresses, jedec_reset_command);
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

bool jedec_erase(JedecAddressing addressing, const FamilyState& part, uint32_t address,
                 uint16_t count) {
    const CommandAddresses u = command_addresses(addressing);
    jedec_reset(u);

    const uint32_t bytes = count == 0 ? 0x10000u : count;
    uint32_t sectors = 1;
    if (part.sector_size != 0) sectors = (bytes + part.sector_size - 1) / part.sector_size;

    uint32_t sector = address;
    for (uint32_t i = 0; i < sectors; ++i, sector += part.sector_size) {
        erase_set_up(u);
        machine::phys_write8(sector, part.erase_command);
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
        jedec_command(u, jedec_byte_program);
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
