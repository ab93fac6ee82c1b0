/*
 * Changes chosen bits of one indexed chipset register, keeping the others as read.
 */
#include "kovrom/chipset/port22_config.h"

#include "kovrom/machine.h"

namespace kovrom {

void update_port22_register(uint8_t index, uint8_t clear_mask, uint8_t set_mask) {
    machine::out8(port22_index_port, index);
    machine::io_pause();
    const uint8_t value = machine::in8(port22_data_port);
    machine::io_pause();
    // A bit in both masks ends up set; clearing 08h turns 0Ch into 04h.
    machine::out8(port22_data_port, static_cast<uint8_t>((value & ~clear_mask) | set_mask));
    machine::io_pause();
}

}  // namespace kovrom
