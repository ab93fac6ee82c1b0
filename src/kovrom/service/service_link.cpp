// The signature scan and the choice of calling mode.
#include "kovrom/service/service_link.h"

#include "kovrom/machine.h"

namespace kovrom {
namespace {

constexpr uint16_t signature_step = 4;
// 0x4000 positions cover the segment; the last one, FFFCh, never counts.
constexpr uint16_t last_position = 0xFFFC;
constexpr uint8_t class_area_without_c7s = 0x38;
// The word the firmware takes as "open the parameter area": 8Bh to the port,
// 00h to the port plus one.
constexpr uint16_t open_area_command = 0x008B;
constexpr uint32_t parameter_area_size = 13;

}  // namespace

bool find_firmware_signature(const char* signature, uint16_t* after, uint16_t* word) {
    for (uint16_t offset = 0; offset < last_position; offset += signature_step) {
        // The first byte alone rules out nearly every position.
        if (machine::far_read8(service_table_segment, offset) != static_cast<uint8_t>(signature[0]))
            continue;
        uint8_t bytes[3];
        machine::far_read_block(service_table_segment, static_cast<uint16_t>(offset + 1), bytes,
                                sizeof bytes);
        bool match = true;
        for (uint8_t i = 0; i < 3; ++i)
            match = match && bytes[i] == static_cast<uint8_t>(signature[i + 1]);
        if (!match) continue;
        *after = static_cast<uint16_t>(offset + 4);
        uint8_t low = machine::far_read8(service_table_segment, *after);
        uint8_t high = machine::far_read8(service_table_segment, static_cast<uint16_t>(*after + 1));
        *word = static_cast<uint16_t>(low | (high << 8));
        return true;
    }
    return false;
}

bool discover_flash_service(uint8_t firmware_class, FlashServiceLink* link) {
    uint16_t after = 0;
    uint16_t word = 0;
    if (!find_firmware_signature("$RUP", &after, &word)) return false;
    link->port = word;
    link->param_area = 0;
    if (firmware_class != class_area_without_c7s && !find_firmware_signature("$C7S", &after, &word))
        return true;
    // The 13-byte area must lie inside the segment: a "$HTS" nearer its end
    // than that marks no area the firmware could have, and the calls would
    // run past F000:FFFF.
    if (!find_firmware_signature("$HTS", &after, &word) || after > 0x10000 - parameter_area_size)
        return true;
    link->param_area = after;
    machine::out16(link->port, open_area_command);
    return true;
}

}  // namespace kovrom
