#include "kovrom/flash/flash_part_lines.h"
#include "kovrom/flash/id_reads.h"
#include "kovrom/flash/jedec_commands.h"
#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"
#include "kovrom/run/console.h"

namespace kovrom {

namespace {

constexpr uint8_t reset_command = 0xF0;
constexpr uint8_t autoselect_command = 0x90;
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

uint16_t id_word(uint8_t manufacturer, uint8_t device) {
    return static_cast<uint16_t>((device << 8) | manufacturer);
}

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

uint16_t read_jedec_id(JedecAddressing addressing) {
    uint32_t base;
    if (!flash_base(&base)) return no_id_read;
    // ID reads unlock relative to the flash base.
    const CommandAddresses unlock = {base + addressing.first, base + addressing.second};
    jedec_command(unlock, reset_command);
    jedec_command(unlock, autoselect_command);
    delay_toggles(id_mode_settle_toggles);
    const uint16_t id = read_autoselect_codes(base);
    print_probe_trace(addressing.second, id);
    jedec_command(unlock, reset_command);
    delay_toggles(id_mode_settle_toggles);
    return id;
}

}  // namespace kovrom
