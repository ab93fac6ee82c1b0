#include "kovrom/flash/gtk_commands.h"

#include "kovrom/flash/command_bytes.h"
#include "kovrom/flash/flash_base.h"
#include "kovrom/flash/jedec_commands.h"
#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"

namespace kovrom {

namespace {

constexpr uint8_t gtk_maker = 0x9B;
constexpr unsigned gtk_maker_tries = 3;
constexpr uint16_t settle_writes = 0xFFFF;

struct GtkAddresses {
    uint32_t base;
    uint32_t first;   // base + the first unlock offset
    uint32_t second;  // base + the second unlock offset
};

bool gtk_addresses(JedecAddressing addressing, GtkAddresses* at) {
    if (!flash_base(&at->base)) return false;
    at->first = at->base + addressing.first;
    at->second = at->base + addressing.second;
    return true;
}

void command(const GtkAddresses& at, uint8_t code) {
    jedec_command({at.first, at.second}, code);
}

// A command with its argument byte written at base + 4.
void command_with(const GtkAddresses& at, uint8_t code, uint8_t argument) {
    command(at, code);
    machine::phys_write8(at.base + 4, argument);
    io_delay();
}

}  // namespace

uint16_t read_gtk_id(JedecAddressing addressing) {
    GtkAddresses at;
    if (!gtk_addresses(addressing, &at)) return no_id_read;
    uint8_t maker = 0;
    for (unsigned tries = 0; tries < gtk_maker_tries; ++tries) {
        command(at, jedec_autoselect);
        maker = machine::phys_read8(at.base);
        if (maker == gtk_maker) break;
    }
    command(at, jedec_autoselect);
    const uint8_t device = machine::phys_read8(at.base + 1);
    return id_word(maker, device);
}

void leave_gtk_id_mode(JedecAddressing addressing) {
    GtkAddresses at;
    if (!gtk_addresses(addressing, &at)) return;
    command(at, jedec_reset_command);
}

// The cycles are sent exactly as the part expects them; the fifth group only
// when the register read in the fourth is not FFh.
void send_gtk_command_cycles(JedecAddressing addressing) {
    GtkAddresses at;
    if (!gtk_addresses(addressing, &at)) return;
    command(at, gtk_open_b0);
    io_delay();
    command(at, gtk_open_b8);
    io_delay();
    command_with(at, gtk_write_50, 0x80);
    command(at, gtk_read_c0);
    const uint8_t state = machine::phys_read8(at.base + 4);
    io_delay();
    if (state != 0xFF) {
        command_with(at, gtk_write_50, 0x81);
        command_with(at, gtk_write_51, 0x00);
        command_with(at, gtk_write_51, 0x01);
    }
    recovery_writes(0, settle_writes);
}

}  // namespace kovrom
