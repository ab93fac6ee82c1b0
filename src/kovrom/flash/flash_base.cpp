#include "kovrom/flash/flash_base.h"
#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/machine.h"

namespace kovrom {

namespace {

constexpr uint32_t firmware_rom_size_code = 0x000FF479;  // F000:F479

}  // namespace

bool flash_base(uint32_t* base) {
    return flash_base_for_code(machine::phys_read8(firmware_rom_size_code), base);
}

}  // namespace kovrom
