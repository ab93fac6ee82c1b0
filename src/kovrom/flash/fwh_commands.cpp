#include "kovrom/flash/fwh_commands.h"

#include "kovrom/flash/busy_wait.h"
#include "kovrom/flash/command_bytes.h"
#include "kovrom/flash/flash_base.h"
#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"

namespace kovrom {
namespace {

constexpr uint16_t fwh_trace_selector = 0x0000;

constexpr uint8_t status_ready = 0x80;
constexpr uint8_t erase_errors = 0x38;    // erase, program and Vpp error bits
constexpr uint8_t program_errors = 0x18;  // program and Vpp error bits

void command(uint32_t address, uint8_t value) {
    machine::phys_write8(address, value);
    io_delay();
}

// Polls the status until the ready bit; on a part that never gets ready,
// a status without it once the bound has passed.
uint8_t wait_ready(uint32_t address, uint32_t bound_toggles) {
    BusyWaitBound bound(bound_toggles, status_polls_per_read);
    for (;;) {
        const uint8_t status = fwh_read_status(address);
        if ((status & status_ready) != 0 || bound.expired()) return status;
    }
}

}  // namespace

uint16_t read_fwh_id(ProbeTrace trace) {
    uint32_t base;
    if (!flash_base(&base)) return no_id_read;
    command(base, fwh_read_array);
    command(base, fwh_read_identifier);
    const uint8_t manufacturer = machine::phys_read8(base);
    const uint8_t device = machine::phys_read8(base + 1);
    command(base, fwh_read_array);
    const uint16_t id = id_word(manufacturer, device);
    if (trace != nullptr) trace(fwh_trace_selector, id);
    return id;
}

void fwh_clear_status(uint32_t address) {
    command(address, fwh_read_array);
    command(address, fwh_clear_status_command);
}

uint8_t fwh_read_status(uint32_t address) {
    command(address, fwh_read_status_command);
    return machine::phys_read8(address);
}

bool fwh_erase(uint32_t address, uint16_t) {
    fwh_clear_status(address);
    command(address, fwh_block_erase_set_up);
    command(address, fwh_block_erase_confirm);
    const uint8_t status = wait_ready(address, erase_wait_toggles);
    const bool erased = (status & status_ready) != 0 && (status & erase_errors) == 0;
    fwh_clear_status(address);
    return erased;
}

bool fwh_program(uint32_t destination, const uint8_t* source, uint16_t count) {
    fwh_clear_status(destination);
    // The error bits stay set until a clear-status command, so the status
    // after the last byte holds the errors of every byte before it.
    uint8_t status = status_ready;
    for (uint16_t i = 0; i < count && (status & status_ready) != 0; ++i) {
        command(destination + i, fwh_byte_program_set_up);
        command(destination + i, source[i]);
        status = wait_ready(destination + i, program_wait_toggles);
    }
    const bool programmed = (status & status_ready) != 0 && (status & program_errors) == 0;
    fwh_clear_status(destination);
    return programmed;
}

}  // namespace kovrom
