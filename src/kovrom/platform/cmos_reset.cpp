#include "kovrom/platform/cmos_reset.h"

#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"
#include "kovrom/platform/flat_memory.h"

namespace kovrom {

namespace {

constexpr uint16_t cmos_data_port = 0x71;
constexpr uint8_t kbc_pulse_reset = 0xFE;
constexpr uint16_t reset_wait_toggles = 0;  // 65,536 x 15.085 us, about 0.99 s

struct CmosClearWrite {
    uint8_t index_byte;  // bit 7 set: NMI stays masked
    uint8_t value;
};

// 0Eh bit 6 reports a bad configuration checksum; 2Eh/2Fh hold that checksum
// and 3Eh/3Fh are overwritten the same way, so the firmware rebuilds its
// settings at the next start. Nothing else is touched.
constexpr CmosClearWrite cmos_clear_writes[] = {
    {0x8E, 0x40}, {0xAE, 0xFF}, {0xAF, 0xFF}, {0xBE, 0xFF}, {0xBF, 0xFF},
};

}  // namespace

void cmos_pause(uint8_t byte) {
    recovery_writes(byte, 3);
}

void cmos_write(uint8_t index_byte, uint8_t value) {
    machine::out8(cmos_index_port, index_byte);
    cmos_pause(index_byte);
    machine::out8(cmos_data_port, value);
    cmos_pause(value);
}

void clear_cmos() {
    for (const CmosClearWrite& write : cmos_clear_writes) cmos_write(write.index_byte, write.value);
}

// The pulse command goes out without waiting for the input buffer: by now
// nothing else is talking to the controller. The reset follows within
// microseconds. The wait for it is the polled delay, not a halt: on the
// direct path interrupts are off, and a halt there would hang the machine for
// good if the controller ignored the command. After about a second the
// caller goes on to its end and tells the user to reset the machine.
void reset_machine() {
    machine::out8(kbc_control_port, kbc_pulse_reset);
    delay_toggles(reset_wait_toggles);
}

}  // namespace kovrom
