/*
 * Reads the firmware's ROM size code from physical memory and has the catalogue's table turn it
 * into a flash base address.
 */
#include "kovrom/flash/flash_base.h"

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/machine.h"
#include "kovrom/platform/firmware_bytes.h"

namespace kovrom {

namespace {

constexpr uint32_t firmware_rom_size_code =
    firmware_physical_address(firmware_rom_size_code_offset);

}  // namespace

bool flash_base(uint32_t* base) {
    return flash_base_for_code(machine::phys_read8(firmware_rom_size_code), base);
}

}  // namespace kovrom
