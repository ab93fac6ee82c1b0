#include "kovrom/platform/flat_memory.h"

#include "kovrom/machine.h"
#include "kovrom/platform/cmos_reset.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

namespace {

constexpr uint16_t post_code_port = 0x80;
constexpr uint8_t kbc_input_full = 0x02;
constexpr uint8_t kbc_write_output_port = 0xD1;
constexpr uint8_t kbc_output_a20_on = 0xDF;  // reset line high, A20 enabled
constexpr uint8_t kbc_no_operation = 0xFF;
// Bit 7 masks NMI for the switch; register 0Dh is the harmless one to select.
constexpr uint8_t cmos_mask_nmi_select_0d = 0x8D;
constexpr uint16_t protection_enable = 0x0001;

// An 8042 takes a byte within a millisecond or so; about a quarter of a
// second of polls (an ISA port read takes about 1 us) means it never will.
constexpr uint32_t kbc_ready_polls = 0x40000;

constexpr unsigned pseudo_descriptor_at = 8;  // entry 1

}  // namespace

bool wait_kbc_ready() {
    for (uint32_t polls = 0; polls < kbc_ready_polls; ++polls)
        if ((machine::in8(kbc_control_port) & kbc_input_full) == 0) return true;
    return false;
}

// The output-port value also goes to the POST code port, where a diagnostic
// card shows it.
bool open_a20_gate() {
    if (!wait_kbc_ready()) return false;
    machine::out8(kbc_control_port, kbc_write_output_port);
    machine::io_pause();
    if (!wait_kbc_ready()) return false;
    machine::out8(post_code_port, kbc_output_a20_on);
    machine::out8(kbc_data_port, kbc_output_a20_on);
    machine::io_pause();
    if (!wait_kbc_ready()) return false;
    machine::out8(kbc_control_port, kbc_no_operation);
    return wait_kbc_ready();
}

// The table base is recomputed every time from the program's segment, since
// nothing guarantees where DOS loaded the program.
void load_data_segment_limits(uint16_t selector) {
    machine::out8(cmos_index_port, cmos_mask_nmi_select_0d);
    uint8_t* table = run.flat_table.bytes;
    const uint32_t base =
        (static_cast<uint32_t>(machine::data_segment()) << 4) + machine::data_offset(table);
    table[pseudo_descriptor_at + 2] = static_cast<uint8_t>(base);
    table[pseudo_descriptor_at + 3] = static_cast<uint8_t>(base >> 8);
    table[pseudo_descriptor_at + 4] = static_cast<uint8_t>(base >> 16);
    machine::load_data_segment_limits(table + pseudo_descriptor_at, selector);
}

uint16_t switch_to_flat_mode() {
    if (machine::read_msw() & protection_enable) return flat_mode_refused_v86;
    machine::disable_interrupts();
    if (!open_a20_gate()) return flat_mode_a20_failed;
    load_data_segment_limits(flat_data_selector);
    return flat_mode_entered;
}

}  // namespace kovrom
