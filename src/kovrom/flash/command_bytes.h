// The command bytes of every command set, each named once. A JEDEC command
// follows the two unlock cycles; the firmware-hub and SST 28SF040 commands
// are single bytes written to the address being worked on.
#pragma once

#include <stdint.h>

namespace kovrom {

// JEDEC unlock-cycle command set.
inline constexpr uint8_t jedec_unlock_first = 0xAA;   // to the first unlock address
inline constexpr uint8_t jedec_unlock_second = 0x55;  // to the second unlock address
inline constexpr uint8_t jedec_reset_command = 0xF0;  // back to read-array mode
inline constexpr uint8_t jedec_autoselect = 0x90;     // the part answers its codes
inline constexpr uint8_t jedec_erase_set_up = 0x80;   // followed by a second unlock
inline constexpr uint8_t jedec_byte_program = 0xA0;   // a byte, or a page of them
// The last byte of the erase sequence, written to the sector's address.
inline constexpr uint8_t jedec_sector_erase = 0x30;
inline constexpr uint8_t jedec_block_erase = 0x50;

// GTK parts: the command cycles of the 35LV020's set-up, with the argument
// byte written at base + 4 after the two writes and read back there after
// the read.
inline constexpr uint8_t gtk_open_b0 = 0xB0;
inline constexpr uint8_t gtk_open_b8 = 0xB8;
inline constexpr uint8_t gtk_write_50 = 0x50;
inline constexpr uint8_t gtk_write_51 = 0x51;
inline constexpr uint8_t gtk_read_c0 = 0xC0;

// Firmware-hub command set.
inline constexpr uint8_t fwh_read_array = 0xFF;
inline constexpr uint8_t fwh_read_identifier = 0x90;
inline constexpr uint8_t fwh_clear_status_command = 0x50;
inline constexpr uint8_t fwh_read_status_command = 0x70;
inline constexpr uint8_t fwh_block_erase_set_up = 0x20;
inline constexpr uint8_t fwh_block_erase_confirm = 0xD0;
inline constexpr uint8_t fwh_byte_program_set_up = 0x40;

// SST 28SF040 command set.
inline constexpr uint8_t sst28_read_id = 0x90;
inline constexpr uint8_t sst28_reset_command = 0xFF;
inline constexpr uint8_t sst28_sector_erase_set_up = 0x20;
inline constexpr uint8_t sst28_sector_erase_confirm = 0xD0;
inline constexpr uint8_t sst28_byte_program = 0x10;

}  // namespace kovrom
