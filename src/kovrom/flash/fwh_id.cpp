/*
 * Asks a part for its two ID codes with single writes at the flash base, no unlock cycles, and
 * traces the word it returns.
 */
#include "kovrom/flash/flash_part_lines.h"
#include "kovrom/flash/id_reads.h"
#include "kovrom/machine.h"
#include "kovrom/run/console.h"

namespace kovrom {

namespace {

constexpr uint8_t read_array = 0xFF;
constexpr uint8_t read_identifier = 0x90;
constexpr uint16_t fwh_trace_selector = 0x0000;

}  // namespace

uint16_t read_fwh_id() {
    uint32_t base;
    if (!flash_base(&base)) return no_id_read;
    machine::phys_write8(base, read_array);
    io_delay();
    machine::phys_write8(base, read_identifier);
    io_delay();
    const uint8_t manufacturer = machine::phys_read8(base);
    const uint8_t device = machine::phys_read8(base + 1);
    // Ends ID mode before the trace, so later reads give the array, not the codes.
    machine::phys_write8(base, read_array);
    io_delay();
    const uint16_t id = static_cast<uint16_t>((device << 8) | manufacturer);
    print_probe_trace(fwh_trace_selector, id);
    return id;
}

}  // namespace kovrom
