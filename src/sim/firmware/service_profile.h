// What a board's firmware flash service is: the calling mode it answers,
// where its signatures stand in segment F000, what get info reports, how
// strict its buffer check is, and the faults injected into it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/firmware/service_faults.h"

namespace sim {

enum class ServiceMode { none, register_image, parameter_area };

struct ServiceProfile {
    ServiceMode mode = ServiceMode::none;
    uint16_t port = 0x00B2;  // the chipset's SMI command port on most boards
    // Offsets in segment F000 of "$RUP" (followed by the port word), "$C7S"
    // and "$HTS" (followed by the 13-byte parameter area); unset = absent.
    std::optional<uint16_t> rup_offset;
    std::optional<uint16_t> c7s_offset;
    std::optional<uint16_t> hts_offset;
    uint32_t boot_block_size = 0x4000;
    uint32_t nvram_size = 0x4000;
    std::string part_name = "SST 49LF004A";
    // The buffer check accepts a candidate when `check_bytes` bytes from it
    // hold the pattern and its physical address is a multiple of
    // `check_alignment`.
    uint32_t check_bytes = 0x1000;
    uint32_t check_alignment = 1;
    ServiceFaults faults;

    bool operator==(const ServiceProfile&) const = default;
};

// Where the signatures go when a profile does not say.
inline constexpr uint16_t default_rup_offset = 0xF500;
inline constexpr uint16_t default_c7s_offset = 0xF510;
inline constexpr uint16_t default_hts_offset = 0xF520;
inline constexpr uint16_t parameter_area_size = 13;

// kovsim --service: "none" takes the service away; "register" leaves only
// "$RUP"; "area" places "$RUP", "$C7S" and "$HTS". The board's offsets are
// kept where it has them. Throws std::invalid_argument for another mode.
void override_service_mode(ServiceProfile& service, std::string_view mode);

// "none", "register" or "area".
std::optional<ServiceMode> service_mode_named(std::string_view name);

}  // namespace sim
