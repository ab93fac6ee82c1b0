#include "kovrom/flash/id_reads.h"
#include "kovrom/machine.h"

namespace kovrom {

namespace {

constexpr uint8_t read_id = 0x90;
constexpr uint8_t reset = 0xFF;

}  // namespace

// The SST 28SF040 takes single-cycle commands, with no unlock sequence.
uint16_t read_sst28_id() {
    uint32_t base;
    if (!flash_base(&base)) return no_id_read;
    machine::phys_write8(base, read_id);
    const uint8_t manufacturer = machine::phys_read8(base);
    const uint8_t device = machine::phys_read8(base + 1);
    machine::phys_write8(base, reset);
    return static_cast<uint16_t>((device << 8) | manufacturer);
}

}  // namespace kovrom
