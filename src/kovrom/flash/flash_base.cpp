#include "kovrom/flash/flash_base.h"
#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/machine.h"

namespace kovrom {

namespace {

constexpr uint32_t firmware_rom_size_code = 0x000FF479;  // F000:F479
constexpr uint16_t io_delay_port = 0xE0;

}  // namespace

bool flash_base(uint32_t* base) {
    return flash_base_for_code(machine::phys_read8(firmware_rom_size_code), base);
}

void io_delay() {
    machine::out8(io_delay_port, 0);
    machine::out8(io_delay_port, 0);
}

}  // namespace kovrom
