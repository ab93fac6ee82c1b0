// The run's shared state, all of it in the program's data segment. One
// instance, rebuilt from its initial values at every start-up, so that every
// run (and every simulated run in one host process) starts fresh. Each
// subsystem keeps its own part in a sub-struct; add new parts the same way,
// with an initial value for every member.
#pragma once

#include <stdint.h>

#include "kovrom/run/check_state.h"
#include "kovrom/run/chipset_state.h"
#include "kovrom/run/family_state.h"
#include "kovrom/run/messages.h"
#include "kovrom/run/option_flags.h"
#include "kovrom/run/platform_state.h"
#include "kovrom/run/reserved_area.h"
#include "kovrom/run/service_state.h"

namespace kovrom {

// The ROM file named on the command line and the handle the exit closes.
struct RomFile {
    char file_name[64] = {};  // as typed, NUL-terminated (at most 62 characters)
    uint16_t main_handle = 0;
    bool main_handle_open = false;
    uint32_t file_size = 0;
    uint32_t flash_size = 0;  // the ROM size that rom_size_code stood for at the size check
};

// The 16 KiB working buffer for file and flash transfers. The firmware
// service reaches it through the data segment, so it lives here and never
// on the stack.
inline constexpr uint16_t transfer_buffer_size = 0x4000;
struct TransferBuffer {
    uint8_t transfer_buffer[transfer_buffer_size] = {};
    uint16_t window_offset = 0;  // start of the transfer window in the buffer
};

// The progress bar of the erase and program passes.
struct ProgressBar {
    uint16_t mark_interval = 1;  // 4 KiB units per mark; never 0
};

// One "$MA" MAC code record: signature, length byte (the whole record), code.
inline constexpr uint8_t mac_tag_store_size = 32;
struct MacTagStore {
    uint8_t bytes[mac_tag_store_size];
    constexpr MacTagStore() : bytes{'$', 'M', 'A', mac_tag_store_size} {
        for (uint8_t i = 4; i < mac_tag_store_size; ++i) bytes[i] = ' ';
    }
};

// INT 23h and INT 1Bh as the program found them, while its own handler
// stands in their place (held).
struct BreakVectors {
    bool held = false;
    uint32_t ctrl_c = 0;  // segment:offset
    uint32_t ctrl_break = 0;
};

struct RunState {
    OptionFlags option_flags = default_option_flags;
    PendingMessage pending_message = Message::usage;
    // The ROM size code, with two meanings in turn. The driver reads the
    // firmware's byte at F000:F479 into it before it chooses the path (not
    // for I), and the service path uses that byte. On the direct path the
    // probe replaces it with the found row's code, FFh when no row takes the
    // part: from the probe on, the direct save and the size check read the
    // part's code, not the firmware's.
    uint8_t rom_size_code = 0;
    uint8_t firmware_class = 0;  // firmware byte at F000:F409
    MacTagStore saved_mac_tag;
    ChecksumState checksum;
    MacVerifyState mac_verify;
    RomFile rom_file;
    ReservedArea reserved;
    ProgressBar progress;
    TransferBuffer transfer;
    ChipsetState chipset;
    FamilyState family;
    FlatDescriptorTable flat_table;
    TimeBaseState time_base;
    ServiceState service;
    BreakVectors break_vectors;
};

// Valid once reset_run_state has run (the first step of start-up).
extern RunState& run;

// Rebuilds `run` in place from its initial values.
void reset_run_state();

}  // namespace kovrom
