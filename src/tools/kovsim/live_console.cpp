#include "live_console.h"

#include "sim/devices/cp437.h"

namespace kovsim {

void show_console_byte(std::ostream& out, uint8_t byte) {
    switch (byte) {
        case 0x07:  // BEL: the PC beeps, the screen shows nothing
            return;
        case 0x08:
            out << '\b';
            break;
        case 0x0A:
            out << '\n';
            break;
        case 0x0D:
            out << '\r';
            break;
        default:
            out << sim::cp437_to_utf8(byte);
            break;
    }
    out.flush();
}

}  // namespace kovsim
