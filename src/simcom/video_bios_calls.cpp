// INT 10h: set mode, set and read the cursor of page 0, answered by the
// simulated PC's video BIOS.
#include <cstdio>

#include "simcom/interrupts.h"

namespace simcom {

void video_bios_call(EmulatedCpu& cpu) {
    sim::Pc& pc = cpu.pc();
    const uint32_t eax = cpu.reg(UC_X86_REG_EAX);
    const uint8_t ah = static_cast<uint8_t>(eax >> 8);
    const uint8_t page = static_cast<uint8_t>(cpu.reg(UC_X86_REG_EBX) >> 8);
    const uint16_t dx = cpu.reg16(UC_X86_REG_EDX);
    char text[96];
    if ((ah == 0x02 || ah == 0x03) && page != 0) {
        std::snprintf(text, sizeof text, "INT 10h at %s: video page %u is not modelled (only 0)",
                      cpu.where().c_str(), static_cast<unsigned>(page));
        cpu.fault(text);
    }
    switch (ah) {
        case 0x00:
            pc.bios_set_video_mode(static_cast<uint8_t>(eax));
            return;
        case 0x02:
            pc.bios_set_cursor(static_cast<uint8_t>(dx >> 8), static_cast<uint8_t>(dx));
            return;
        case 0x03: {
            uint8_t row = 0;
            uint8_t column = 0;
            pc.bios_get_cursor(row, column);
            cpu.set_reg16(UC_X86_REG_EDX, static_cast<uint16_t>((row << 8) | column));
            // CX: the cursor's start and end scan lines of the colour text mode.
            cpu.set_reg16(UC_X86_REG_ECX, 0x0607);
            return;
        }
        default:
            break;
    }
    std::snprintf(text, sizeof text, "INT 10h function AH=%02Xh at %s is not modelled",
                  static_cast<unsigned>(ah), cpu.where().c_str());
    cpu.fault(text);
}

}  // namespace simcom
