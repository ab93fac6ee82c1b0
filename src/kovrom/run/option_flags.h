// The option set the command line turns into, and the limits of what the
// run state holds of the command line.
#pragma once

#include <stdint.h>

namespace kovrom {

// 16-bit option set; B and N are set by default (boot block and NVRAM are
// programmed). Bit 0x0001 is no option: the parser's parameter-error bit.
using OptionFlags = uint16_t;

inline constexpr OptionFlags option_parameter_error = 0x0001;
inline constexpr OptionFlags option_program_boot_block = 0x0002;  // B
inline constexpr OptionFlags option_program_nvram = 0x0004;       // N
inline constexpr OptionFlags option_support_lists = 0x0008;       // L
inline constexpr OptionFlags option_help = 0x0010;                // ?
inline constexpr OptionFlags option_save = 0x0020;                // S
inline constexpr OptionFlags option_check_bios_id = 0x0040;       // K
inline constexpr OptionFlags option_direct_path = 0x0080;         // O
inline constexpr OptionFlags option_erase_gpnv = 0x0100;          // G
inline constexpr OptionFlags option_clear_cmos = 0x0200;          // C
inline constexpr OptionFlags option_reboot = 0x0400;              // R
inline constexpr OptionFlags option_identify = 0x0800;            // I
inline constexpr OptionFlags option_mac_code = 0x1000;            // M
inline constexpr OptionFlags default_option_flags =
    option_program_boot_block | option_program_nvram;

// Whether the run's option set (run.option_flags) has `option` on.
bool option_set(OptionFlags option);

// The longest file name and MAC code the run state can hold.
inline constexpr uint8_t max_file_name_length = 62;
inline constexpr uint8_t max_mac_code_bytes = 28;

}  // namespace kovrom
