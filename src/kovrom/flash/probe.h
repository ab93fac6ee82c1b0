// The probe: every family's identify, through probe_list_256k and then
// probe_list_512k, until one accepts the part.
#pragma once

#include <stdint.h>

namespace kovrom {

inline constexpr uint8_t rom_size_code_256k = '2';
inline constexpr uint8_t rom_size_code_512k = '3';
inline constexpr uint8_t rom_size_code_none = 0xFF;

// Sets rom_size_code to '2' for a part found in probe_list_256k, '3' for
// one found in probe_list_512k, or FFh when no family accepted it; on a find
// *row is the row index in that list.
bool probe_flash_part(uint8_t* row);

}  // namespace kovrom
