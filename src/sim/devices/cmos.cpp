#include "sim/devices/cmos.h"

namespace sim {

namespace {

// Status registers C and D of the real-time clock are read-only.
bool read_only(uint8_t index) {
    return index == 0x0C || index == 0x0D;
}

}  // namespace

uint32_t Cmos::io_read(uint16_t port, unsigned) {
    // The index port is write-only on the PC/AT; reading it gives the
    // floating bus (assumed: some chipsets return the index instead).
    if (port == index_port) return 0xFF;
    return bytes_[index_];
}

void Cmos::io_write(uint16_t port, uint32_t value, unsigned) {
    if (port == index_port) {
        nmi_masked_ = (value & 0x80) != 0;
        index_ = value & 0x7F;
        return;
    }
    if (!read_only(index_)) bytes_[index_] = static_cast<uint8_t>(value);
}

}  // namespace sim
