/*
 * Copies the top of the flash into segment F000, lays the profile's overrides and then the service
 * signatures over it, and afterwards lets writes through only to the parameter area behind $HTS.
 */
#include "sim/firmware/firmware_shadow.h"

#include <algorithm>

namespace sim {

FirmwareShadow::FirmwareShadow(std::span<const uint8_t> flash,
                               const std::map<uint16_t, uint8_t>& overrides,
                               const ServiceProfile& service) {
    load(flash, overrides, service);
}

void FirmwareShadow::load(std::span<const uint8_t> flash,
                          const std::map<uint16_t, uint8_t>& overrides,
                          const ServiceProfile& service) {
    bytes_.fill(0);
    writable_first_.reset();
    const size_t take = std::min<size_t>(flash.size(), size);
    // Both ends are aligned, so the last flash byte lands at offset FFFFh; a shorter flash would
    // leave zeros below it.
    std::copy(flash.end() - take, flash.end(), bytes_.end() - take);
    for (const auto& [offset, value] : overrides) bytes_[offset] = value;

    if (service.rup_offset) {
        // Low byte first, as the processor stores a word: port 00B2h becomes B2h, 00h.
        const char port[2] = {static_cast<char>(service.port & 0xFF),
                              static_cast<char>(service.port >> 8)};
        place(*service.rup_offset, "$RUP", 4);
        place(uint32_t{*service.rup_offset} + 4, port, 2);
    }
    if (service.c7s_offset) place(*service.c7s_offset, "$C7S", 4);
    if (service.hts_offset) {
        place(*service.hts_offset, "$HTS", 4);
        // With $HTS at F520h the writable bytes are F524h to F530h. Without room for all 13 no
        // area is opened.
        if (uint32_t{*service.hts_offset} + 4 + parameter_area_size <= size)
            writable_first_ = static_cast<uint16_t>(*service.hts_offset + 4);
    }
}

// Bytes that would pass the segment's end are not placed (a signature at
// FFFCh has no room for the word after it).
void FirmwareShadow::place(uint32_t offset, const char* bytes, unsigned count) {
    for (unsigned i = 0; i < count && offset + i < size; ++i)
        bytes_[offset + i] = static_cast<uint8_t>(bytes[i]);
}

void FirmwareShadow::mem_write(uint32_t address, uint8_t value) {
    const uint32_t offset = address - base;
    if (writable_first_ && offset >= *writable_first_ &&
        offset < uint32_t{*writable_first_} + parameter_area_size)
        bytes_[offset] = value;
}

}  // namespace sim
