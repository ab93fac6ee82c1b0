/*
 * Drives a part that takes its commands without unlock cycles. Erase and program share one frame:
 * reset, unprotect, work unit by unit with a toggle wait after each, then protect again. A timeout
 * ends the loop through a flag, not a return, so the protecting reads are sent on failure too.
 * Program adds a compare with the source before it protects.
 */
#include "kovrom/flash/sst28_commands.h"

#include "kovrom/flash/busy_wait.h"
#include "kovrom/flash/command_bytes.h"
#include "kovrom/flash/flash_base.h"
#include "kovrom/flash/jedec_commands.h"
#include "kovrom/machine.h"

namespace kovrom {
namespace {

constexpr uint32_t sector_bytes = 0x100;

// The part decodes these read addresses in its top 64 KiB; the last read
// of a sequence tells unprotect (041Ah) from protect (040Ah).
constexpr uint32_t protection_reads[] = {
    command_window + 0x1823, command_window + 0x1820, command_window + 0x1822,
    command_window + 0x0418, command_window + 0x041B, command_window + 0x0419,
};
constexpr uint32_t unprotect_last_read = command_window + 0x041A;
constexpr uint32_t protect_last_read = command_window + 0x040A;

// The bytes read are dropped: the part acts on the addresses and their order, so no other read of
// it may come in between.
void protection_sequence(uint32_t last_read) {
    for (uint32_t address : protection_reads) machine::phys_read8(address);
    machine::phys_read8(last_read);
}

void sst28_reset() {
    machine::phys_write8(command_window, sst28_reset_command);
}

uint32_t byte_count(uint16_t count) {
    return count == 0 ? 0x10000u : count;
}

}  // namespace

uint16_t read_sst28_id() {
    uint32_t base;
    if (!flash_base(&base)) return no_id_read;
    machine::phys_write8(base, sst28_read_id);
    const uint8_t manufacturer = machine::phys_read8(base);
    const uint8_t device = machine::phys_read8(base + 1);
    // Leaves ID mode, so that later reads give the array again.
    machine::phys_write8(base, sst28_reset_command);
    return id_word(manufacturer, device);
}

void sst28_unprotect() {
    protection_sequence(unprotect_last_read);
}

void sst28_protect() {
    protection_sequence(protect_last_read);
}

bool sst28_erase(uint32_t address, uint16_t count) {
    sst28_reset();
    sst28_unprotect();
    bool finished = true;
    // A count of 0 gives 0x10000 / 0x100 = 256 sectors; 0x1000 gives 16.
    const uint32_t sectors = byte_count(count) / sector_bytes;
    for (uint32_t i = 0; i < sectors && finished; ++i) {
        const uint32_t sector = address + i * sector_bytes;
        machine::phys_write8(sector, sst28_sector_erase_set_up);
        machine::phys_write8(sector, sst28_sector_erase_confirm);
        finished = wait_toggle(sector, erase_wait_toggles);
    }
    sst28_protect();
    return finished;
}

bool sst28_program(uint32_t destination, const uint8_t* source, uint16_t count) {
    sst28_reset();
    sst28_unprotect();
    const uint32_t bytes = byte_count(count);
    bool finished = true;
    for (uint32_t i = 0; i < bytes && finished; ++i) {
        machine::phys_write8(destination + i, sst28_byte_program);
        machine::phys_write8(destination + i, source[i]);
        finished = wait_toggle(destination + i, program_wait_toggles);
    }
    // Starts from the result of the waits, so after a timeout nothing is compared and the function
    // returns false.
    bool same = finished;
    for (uint32_t i = 0; i < bytes && same; ++i)
        same = machine::phys_read8(destination + i) == source[i];
    sst28_protect();
    return same;
}

}  // namespace kovrom
